#!/usr/bin/env bash
# Backups of a real tree of this machine onto real disks of every kind people back up to,
# and onto disks that fail during a run (tests/realdisks/realdisks.py says what is checked).
#   tests/realdisks/run.sh [build folder]      (default build/en; as root)
# REALDISKS_FS (ext4,xfs,exfat,ntfs,vfat): the disks checked; REALDISKS_FAULTS=0 leaves the
# fault pass out; REALDISKS_DIRS: the host folders copied; REALDISKS_KEEP=1 keeps the work
# folder (in TMPDIR: each run's output, the images).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/en}
[ "$(id -u)" -eq 0 ] || { echo "realdisks: needs root (loop devices, mounts)"; exit 2; }
cmake --build "$build" -j "$(nproc)" --target pelkano-run pelkano_platform_tests >/dev/null
exec python3 tests/realdisks/realdisks.py --exe "$build/pelkano-run" \
    --unit "$build/tests/pelkano_platform_tests" "${@:2}"
