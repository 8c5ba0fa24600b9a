#!/usr/bin/env bash
# Installs the Debian packages a task needs, when they are missing.
# Usage: tools/install-deps.sh [program|test|bench|deb|fuzz|lint|realdisks|ci]   (default: test)
#   program  what building and starting the program needs
#   test     the program, the tests (and what the package test checks with: the
#            desktop and AppStream validators, lintian)
#   bench    the program and the benchmark
#   deb      the program and the Debian package
#   fuzz     the program and the clang compiler with its sanitizer runtimes (make fuzz)
#   lint     the program and the format and clang-tidy checks
#   realdisks  the tests and the disks' tools of make realdisks: mkfs of ext4, xfs, FAT,
#            exFAT and NTFS, the exFAT and NTFS drivers (FUSE), user-mode Linux (whose
#            kernel mounts vfat) and kmod to load its modules
#   ci       everything .ci/run needs: the tests and the checks
set -euo pipefail
program=(cmake ninja-build g++ qt6-base-dev)
tests=(libgtest-dev libgmock-dev xvfb xauth rsync attr ccache time python3 dpkg-dev file desktop-file-utils
    appstream lintian xdotool x11-utils exfatprogs exfat-fuse fusefat dosfstools xfsprogs ntfs-3g strace)
checks=(clang-format clang-tidy)
disks=(e2fsprogs xfsprogs dosfstools exfatprogs exfat-fuse ntfs-3g fuse3 user-mode-linux kmod util-linux)
case "${1:-test}" in
program) packages=("${program[@]}") ;;
test) packages=("${program[@]}" "${tests[@]}") ;;
lint) packages=("${program[@]}" "${checks[@]}") ;;
realdisks) packages=("${program[@]}" "${tests[@]}" "${disks[@]}") ;;
ci) packages=("${program[@]}" "${tests[@]}" "${checks[@]}") ;;
bench) packages=("${program[@]}" xvfb xauth rsync attr time python3) ;;
deb) packages=("${program[@]}" dpkg-dev file) ;;
fuzz) packages=("${program[@]}" clang libclang-rt-14-dev) ;;
*)
    echo "usage: $0 [program|test|bench|deb|fuzz|lint|realdisks|ci]" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
