#!/usr/bin/env bash
# The Debian package, installed as a user gets it: builds the package of a build folder,
# unpacks it into a temporary root, starts the installed launcher under a virtual display
# as an ordinary user with a fresh home folder, adds a procedure through the real
# windows (keystrokes) and checks that PELKANO.PAR lands in that user's program folder,
# that the windows carry the program's icon, that the installed pelkano-run works on the
# same folder, and that nothing under the installed root was written.
# Usage: package-test.sh <build folder>
set -euo pipefail

build=$(realpath "$1")
for tool in cpack dpkg-deb Xvfb xdotool xprop setpriv; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (tools/install-deps.sh test)"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The package, as make deb builds it.
(cd "$build" && cpack -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/pelkano_*.deb)
# The version the about box shows, with the package's first release.
[ "$(dpkg-deb -f "$deb" Version)" = "1.0a-1" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
# The Qt libraries come from the linked executable, the windowing plugins by name.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 qt6-qpa-plugins; do
    grep -q "$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
root=$work/root
dpkg-deb -x "$deb" "$root"
snapshot() { (cd "$root" && find . -printf '%p|%y|%m|%s|%T@|%l\n' | sort); }
snapshot >"$work/before"

# The user: nobody when the test runs as root (root ignores permission bits, a user
# does not), with a home folder of its own.
user_home=$work/home
runtime=$work/run
mkdir -p "$user_home" "$runtime"
chmod 700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$user_home" "$runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

# Drives the program: Add, a name, a destination, one command, OK; then Quit.
cat >"$work/drive.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
launcher=$1
out=$2
# Each step is logged, so that a failure shows where it stopped.
exec 2>"$out/drive.log"
set -x
"$launcher" >"$out/program.log" 2>&1 &
echo $! >"$out/program.pid"
window() { timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -1; }
keys() { xdotool windowfocus --sync "$1"; shift; xdotool "$@"; sleep 0.3; }
main=$(window Pelkano)
xprop -len 64 -id "$main" _NET_WM_ICON >"$out/icon.txt"
keys "$main" key alt+d
editor=$(window "Add procedure")
xprop -len 64 -id "$editor" _NET_WM_ICON >"$out/editor-icon.txt"
keys "$editor" type --delay 20 "Weekly"
keys "$editor" key alt+e
keys "$editor" type --delay 20 'C:\BACKUP'
keys "$editor" key alt+a
command=$(window "Add command")
keys "$command" key alt+d
keys "$command" type --delay 20 'C:\DOCS'
keys "$command" key Return
keys "$editor" key Return
sleep 1
keys "$main" key alt+q
for _ in $(seq 50); do kill -0 "$(cat "$out/program.pid")" 2>/dev/null || exit 0; sleep 0.1; done
echo "the program did not end on Quit" >&2
exit 1
EOF
chmod 755 "$work/drive.sh"
out=$work/out
mkdir -p "$out"
chmod 777 "$out"

run_as_user() {
    env -i PATH=/usr/bin:/bin HOME="$user_home" XDG_RUNTIME_DIR="$runtime" "$@"
}
# The virtual display: the server picks a free display number itself, so that servers
# started at the same moment (other tests, other builds) never share one.
# Started as one command, so that its process is the server itself.
env -i PATH=/usr/bin:/bin HOME="$user_home" "${as_user[@]}" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "no virtual display"; }
run_as_user DISPLAY=":$(cat "$work/display")" "${as_user[@]}" "$work/drive.sh" "$root/usr/bin/pelkano" "$out" ||
    { tail -n 20 "$out/drive.log" "$out/program.log" 2>/dev/null; fail "driving the installed program"; }
kill "$xvfb" 2>/dev/null || true

folder=$user_home/.local/share/pelkano
[ -f "$folder/PELKANO.PAR" ] || { ls -la "$folder"; fail "no PELKANO.PAR in the per-user folder"; }
grep -q '^@Weekly' "$folder/PELKANO.PAR" || fail "PELKANO.PAR does not hold the procedure"
grep -qa 'C:\\DOCS' "$folder/PELKANO.PAR" || fail "PELKANO.PAR does not hold the command"
[ "$(readlink "$folder/pelkano")" = "$root/usr/libexec/pelkano/pelkano" ] || fail "program link"
[ "$(readlink "$folder/PELKANO.HLP")" = "$root/usr/share/pelkano/PELKANO.HLP" ] || fail "help link"
[ "$(readlink "$folder/dosdevices/c:")" = "$user_home" ] || fail "C: is not the home folder"
grep -q 'CARDINAL' "$out/icon.txt" || fail "the main window has no icon"
grep -q 'CARDINAL' "$out/editor-icon.txt" || fail "the procedure editor has no icon"
[ "$(stat -c %U "$folder/PELKANO.PAR")" = "$(stat -c %U "$user_home")" ] || fail "PELKANO.PAR has another owner"

# The unattended run, started as cron would, works on the same per-user folder: it lists
# the procedure the program saved, and runs it (C: is the home folder, C:\DOCS missing:
# the run cannot go on, exit code 2).
listed=$(run_as_user "${as_user[@]}" "$root/usr/bin/pelkano-run" --list) || fail "pelkano-run --list"
echo "$listed" | grep -q '^Weekly -> C:\\BACKUP\\$' || { echo "$listed"; fail "pelkano-run lists another folder"; }
echo "$listed" | grep -q 'C:\\DOCS\\' || { echo "$listed"; fail "pelkano-run does not list the command"; }
code=0
run_as_user "${as_user[@]}" "$root/usr/bin/pelkano-run" Weekly >/dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "pelkano-run Weekly ended with $code, not 2"
[ "$(readlink "$folder/pelkano-run")" = "$root/usr/libexec/pelkano/pelkano-run" ] || fail "pelkano-run link"
for example in pelkano-run@.service pelkano-run@.timer; do
    [ -f "$root/usr/share/doc/pelkano/examples/$example" ] || fail "no example $example"
done
grep -q '^ExecStart=pelkano-run ' "$root/usr/share/doc/pelkano/examples/pelkano-run@.service" ||
    fail "the example service does not start the installed pelkano-run"
[ -f "$root/usr/share/man/man1/pelkano-run.1.gz" ] || fail "no manual page pelkano-run(1)"

snapshot >"$work/after"
diff "$work/before" "$work/after" || fail "the installed root was written"
[ -z "$(find "$root" -iname 'PELKANO.PAR*')" ] || fail "a parameter file under the installed root"

# A second user folder (XDG_DATA_HOME) is prepared on its own and starts empty.
other=$work/other
mkdir -p "$other"
[ ${#as_user[@]} -eq 0 ] || chown nobody "$other"
run_as_user XDG_DATA_HOME="$other" QT_QPA_PLATFORM=offscreen "${as_user[@]}" sh -c '
    "$1" & pid=$!
    sleep 2
    kill "$pid"' sh "$root/usr/bin/pelkano" || true
[ -L "$other/pelkano/pelkano" ] || fail "XDG_DATA_HOME is not the base of the program folder"
[ ! -e "$other/pelkano/PELKANO.PAR" ] || fail "the second folder shares a parameter file"
echo "PASS"
