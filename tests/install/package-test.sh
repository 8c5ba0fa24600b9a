#!/usr/bin/env bash
# The Debian package, installed as a user gets it: builds the package of a build folder
# with the French build's programs beside its own, checks its fields, its hardening and
# what lintian and the desktop validators say of it, and unpacks it into a temporary
# root. There, as an ordinary user with a fresh home folder: starts the installed
# launcher under a virtual display, adds a procedure through the real windows
# (keystrokes) and checks that PELKANO.PAR lands in that user's program folder, that the
# windows carry the program's icon and find their help; starts the French program on the
# same folder with its own help; checks the launcher's choice of language, that it
# completes a program folder the user began by hand, that pelkano and pelkano-run answer
# --help and --version, that the installed pelkano-run works on the same folder in both
# languages, and that nothing under the installed root was written.
# Usage: package-test.sh <build folder> <French build folder>
set -euo pipefail

build=$(realpath "$1")
french=${2:+$(realpath "$2")}
source_dir=$(realpath "$(dirname "$0")/../..")
for tool in cpack dpkg-deb Xvfb xdotool xprop setpriv readelf flock; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (tools/install-deps.sh test)"; exit 77; }
done
for program in pelkano pelkano-run; do
    [ -n "$french" ] && [ -x "$french/$program" ] ||
        { echo "SKIP: no French build's $program (PELKANO_FRENCH_BUILD='$french'; make build-fr)"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
    [ -s "${out:-}/program.pid" ] && kill "$(cat "$out/program.pid")" 2>/dev/null || true
    [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
# Everything runs from the work folder: the user may not enter the folder the test was
# started in (a checkout under root's home).
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The user: nobody when the test runs as root (root ignores permission bits, a user
# does not), with a home folder of its own.
user_home=$work/home
runtime=$work/run
mkdir -p "$user_home" "$runtime" "$work/tmp"
chmod 700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$user_home" "$runtime" "$work/tmp"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
run_as_user() {
    env -i PATH=/usr/bin:/bin HOME="$user_home" XDG_RUNTIME_DIR="$runtime" TMPDIR="$work/tmp" "$@"
}
out=$work/out
mkdir -p "$out"
chmod 777 "$out"

# ---- The package, as make deb builds it.
(cd "$build" && cpack -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/pelkano_*.deb)
chmod 644 "$deb"
chmod 755 "$work/package"
# The version of CMakeLists.txt, which the about box shows, with the package's first release.
version=$(sed -n 's/^set(PELKANO_VERSION "\(.*\)")$/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
# The Qt libraries come from the linked executables, the windowing plugins by name.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 qt6-qpa-plugins; do
    grep -q "$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
# A maintainer with a contact address, and a description Debian's tools show whole.
dpkg-deb -f "$deb" Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
    fail "maintainer without an address: $(dpkg-deb -f "$deb" Maintainer)"
dpkg-deb -f "$deb" Description | awk 'length > 80 { bad = 1; print } END { exit bad }' ||
    fail "description lines longer than 80 characters"
# lintian, where it is installed: no error and no warning (run as the user, as it asks).
if command -v lintian >/dev/null; then
    run_as_user "${as_user[@]}" lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 ||
        { cat "$work/lintian.log"; fail "lintian"; }
    sed 's/^/lintian: /' "$work/lintian.log"
else
    echo "lintian is not installed: not run"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
programs=$root/usr/libexec/pelkano
data=$root/usr/share/pelkano
for program in pelkano pelkano-run pelkano-fr pelkano-run-fr; do
    [ -x "$programs/$program" ] || fail "no $programs/$program"
    # Debian's hardening: position-independent, relocations read-only and bound at start,
    # the stack protector and fortified calls; stripped.
    elf=$(readelf -h -l -d -W "$programs/$program")
    grep -q 'Type: *DYN' <<<"$elf" || fail "$program is not position-independent"
    grep -q 'GNU_RELRO' <<<"$elf" || fail "$program has no read-only relocations"
    grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$elf" || fail "$program does not bind at start"
    symbols=$(readelf --dyn-syms -W "$programs/$program")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    grep -Eq '__[a-z_]+_chk' <<<"$symbols" || fail "$program has no fortified calls"
    readelf -S -W "$programs/$program" >"$work/sections"
    ! grep -Eq ' \.(symtab|comment) ' "$work/sections" || fail "$program is not stripped"
done
# The helper that shows pelkano-run's desktop notifications, beside the runs of both languages.
[ -x "$programs/pelkano-notify" ] || fail "no $programs/pelkano-notify"
# The unattended runs link Qt Core alone: neither needs a widget or a display library.
for program in pelkano-run pelkano-run-fr; do
    needed=$(readelf -d -W "$programs/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    grep -q '^libQt6Core\.' <<<"$needed" || fail "$program does not link Qt Core: $needed"
    ! grep -Eq '^libQt6(Widgets|Gui)\.|^lib(X11|xcb|GL|EGL|wayland)' <<<"$needed" ||
        fail "$program needs a widget or display library: $(tr '\n' ' ' <<<"$needed")"
done
# Each language's programs speak their language, and each language's help is there.
"$programs/pelkano" --help | grep -q '^Usage: pelkano ' || fail "the English program's help"
"$programs/pelkano-fr" --help | grep -q '^Utilisation: pelkano ' || fail "the French program's help"
"$programs/pelkano-run-fr" --help | grep -q '^Utilisation: pelkano-run ' || fail "the French pelkano-run's help"
for lang in en fr; do
    cmp -s "$data/PELKANO.$lang.HLP" "$source_dir/resources/help/PELKANO.$lang.HLP" || fail "help $lang"
done
zcat "$root/usr/share/doc/pelkano/changelog.Debian.gz" | sed -n 1p | grep -q "^pelkano ($version-1) " ||
    fail "the changelog does not name this version"

# The desktop entry and the metainfo as installed: the metainfo names the desktop file it
# belongs to and carries the walkthrough's pictures with their captions, and both pass
# their validators offline.
metainfo=$root/usr/share/metainfo/org.pelkano.pelkano.metainfo.xml
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$root/usr/share/applications/$launchable" ] || fail "the metainfo's launchable '$launchable' is not installed"
[ "$launchable" = "$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo").desktop" ] ||
    fail "the desktop file is not named after the metainfo's id"
pictures=$(grep -o 'docs/screenshots/[a-z-]*\.png' "$source_dir/README.md")
[ -n "$pictures" ] || fail "no pictures in the README's walkthrough"
for picture in $pictures; do
    grep -B3 "<image type=\"source\">https://.*/$(basename "$picture")</image>" "$metainfo" | grep -q '<caption>' ||
        fail "the metainfo does not show $picture with a caption"
done
for validator in "desktop-file-validate $root/usr/share/applications/$launchable" \
    "appstreamcli validate --no-net $metainfo"; do
    command -v "${validator%% *}" >/dev/null || { echo "${validator%% *} is not installed: not run"; continue; }
    # shellcheck disable=SC2086
    $validator >"$work/validator.log" 2>&1 || { cat "$work/validator.log"; fail "$validator"; }
    sed "s/^/${validator%% *}: /" "$work/validator.log"
done

snapshot() { (cd "$root" && find . -printf '%p|%y|%m|%s|%T@|%l\n' | sort); }
snapshot >"$work/before"

# ---- The launcher's answers, without any display: --help and --version through the
# launcher, in the language the locale or PELKANO_LANG chooses, and the help link of the
# program folder pointed at that language.
folder=$user_home/.local/share/pelkano
first_line() { run_as_user "$@" 2>&1 | sed -n 1p; }
[ "$(first_line "${as_user[@]}" "$root/usr/bin/pelkano" --version)" = "pelkano $version" ] || fail "pelkano --version"
[ "$(first_line "${as_user[@]}" "$root/usr/bin/pelkano-run" --version)" = "pelkano-run $version" ] ||
    fail "pelkano-run --version"
code=0
run_as_user "${as_user[@]}" "$root/usr/bin/pelkano" --bogus >"$work/bogus.out" 2>"$work/bogus.err" || code=$?
[ "$code" -eq 2 ] && [ ! -s "$work/bogus.out" ] && grep -q -- '--bogus' "$work/bogus.err" ||
    fail "pelkano --bogus ended with $code: $(cat "$work/bogus.err")"
while read -r expected settings; do
    for name in pelkano pelkano-run; do
        # shellcheck disable=SC2086 # the settings are words of their own
        words=$(first_line $settings "${as_user[@]}" "$root/usr/bin/$name" --help)
        case "$expected" in
        en) want="Usage: $name " ;;
        fr) want="Utilisation: $name " ;;
        esac
        [[ "$words" == "$want"* ]] || fail "$name with $settings: '$words', not '$want...'"
    done
    [ "$(readlink "$folder/PELKANO.HLP")" = "$data/PELKANO.$expected.HLP" ] || fail "help link with $settings"
done <<'CASES'
en LC_ALL=
fr LANG=fr_FR.UTF-8
en LANG=fr_FR.UTF-8 LC_MESSAGES=en_GB.UTF-8
fr LANG=en_US.UTF-8 LC_MESSAGES=fr_CA.UTF-8
fr LC_ALL=fr_BE.UTF-8 LC_MESSAGES=en_US.UTF-8 LANG=en_US.UTF-8
en LC_ALL=C LANG=fr_FR.UTF-8
en LANG=fr_FR.UTF-8 PELKANO_LANG=en
fr LANG=en_US.UTF-8 PELKANO_LANG=fr
CASES
code=0
run_as_user PELKANO_LANG=de "${as_user[@]}" "$root/usr/bin/pelkano" --version >/dev/null 2>"$work/lang.err" || code=$?
[ "$code" -eq 1 ] && grep -q PELKANO_LANG "$work/lang.err" || fail "PELKANO_LANG=de ended with $code"
# While a program of the folder runs (it holds the folder's lock), a start in the other
# language leaves the help link as it is: the running program keeps its help.
# The holder is one process from the start (each command executes the next), so that
# ending it releases the lock.
env -i PATH=/usr/bin:/bin "${as_user[@]}" sh -c 'exec 9<"$1" && flock 9 && : >"$2" && exec sleep 60' sh "$folder" "$out/held" &
holder=$!
for _ in $(seq 100); do
    [ -e "$out/held" ] && break
    sleep 0.1
done
[ -e "$out/held" ] || fail "could not hold the program folder"
run_as_user LANG=en_US.UTF-8 "${as_user[@]}" "$root/usr/bin/pelkano" --version >/dev/null
[ "$(readlink "$folder/PELKANO.HLP")" = "$data/PELKANO.fr.HLP" ] || fail "the help link changed under a running program"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=

# ---- The program under a virtual display. The English one: Add, a name, a destination,
# one command, OK; its help (F1); then Quit.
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
xprop -id "$main" WM_CLASS >"$out/class.txt"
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
# The help of the program's language: the viewer opens only when the file is found.
keys "$main" key F1
window "Pelkano Help" >/dev/null
keys "$main" key alt+q
for _ in $(seq 50); do kill -0 "$(cat "$out/program.pid")" 2>/dev/null || exit 0; sleep 0.1; done
echo "the program did not end on Quit" >&2
exit 1
EOF
# The French one on the same folder: its window and its own help; then Quit.
cat >"$work/drive-fr.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
launcher=$1
out=$2
exec 2>"$out/drive-fr.log"
set -x
"$launcher" >"$out/program-fr.log" 2>&1 &
echo $! >"$out/program.pid"
window() { timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -1; }
keys() { xdotool windowfocus --sync "$1"; shift; xdotool "$@"; sleep 0.3; }
main=$(window Pelkano)
xprop -id "$main" WM_CLASS >"$out/class-fr.txt"
keys "$main" key F1
window "Aide de Pelkano" >/dev/null
keys "$main" key alt+q
for _ in $(seq 50); do kill -0 "$(cat "$out/program.pid")" 2>/dev/null || exit 0; sleep 0.1; done
echo "the French program did not end on Quit" >&2
exit 1
EOF
chmod 755 "$work/drive.sh" "$work/drive-fr.sh"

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
display=:$(cat "$work/display")
run_as_user DISPLAY="$display" "${as_user[@]}" "$work/drive.sh" "$root/usr/bin/pelkano" "$out" ||
    { tail -n 20 "$out/drive.log" "$out/program.log" 2>/dev/null; fail "driving the installed program"; }
[ "$(readlink "$folder/PELKANO.HLP")" = "$data/PELKANO.en.HLP" ] || fail "help link of the English program"
run_as_user DISPLAY="$display" LANG=fr_FR.UTF-8 "${as_user[@]}" "$work/drive-fr.sh" "$root/usr/bin/pelkano" "$out" ||
    { tail -n 20 "$out/drive-fr.log" "$out/program-fr.log" 2>/dev/null; fail "driving the installed French program"; }
[ "$(readlink "$folder/PELKANO.HLP")" = "$data/PELKANO.fr.HLP" ] || fail "help link of the French program"
kill "$xvfb" 2>/dev/null || true

[ -f "$folder/PELKANO.PAR" ] || { ls -la "$folder"; fail "no PELKANO.PAR in the per-user folder"; }
grep -q '^@Weekly' "$folder/PELKANO.PAR" || fail "PELKANO.PAR does not hold the procedure"
grep -qa 'C:\\DOCS' "$folder/PELKANO.PAR" || fail "PELKANO.PAR does not hold the command"
for program in pelkano pelkano-fr pelkano-run pelkano-run-fr; do
    [ "$(readlink "$folder/$program")" = "$programs/$program" ] || fail "link $program"
done
[ "$(readlink "$folder/dosdevices/c:")" = "$user_home" ] || fail "C: is not the home folder"
grep -q 'CARDINAL' "$out/icon.txt" || fail "the main window has no icon"
# The desktop ties the windows of both programs to the desktop entry by their class.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$launchable")
for class in "$out/class.txt" "$out/class-fr.txt"; do
    grep -q "\"$wm_class\"\$" "$class" || fail "window class $(cat "$class"), not $wm_class"
done
grep -q 'CARDINAL' "$out/editor-icon.txt" || fail "the procedure editor has no icon"
[ "$(stat -c %U "$folder/PELKANO.PAR")" = "$(stat -c %U "$user_home")" ] || fail "PELKANO.PAR has another owner"

# ---- The unattended run, started as cron would, works on the same per-user folder in
# both languages: it lists the procedure the program saved, and runs it (C: is the home
# folder, C:\DOCS missing: the run cannot go on, exit code 2).
for lang in en fr; do
    listed=$(run_as_user PELKANO_LANG=$lang "${as_user[@]}" "$root/usr/bin/pelkano-run" --list) ||
        fail "pelkano-run --list ($lang)"
    echo "$listed" | grep -q '^Weekly -> C:\\BACKUP\\$' || { echo "$listed"; fail "pelkano-run ($lang) lists another folder"; }
    echo "$listed" | grep -q 'C:\\DOCS\\' || { echo "$listed"; fail "pelkano-run ($lang) does not list the command"; }
    code=0
    run_as_user PELKANO_LANG=$lang "${as_user[@]}" "$root/usr/bin/pelkano-run" Weekly >/dev/null 2>&1 || code=$?
    [ "$code" -eq 2 ] || fail "pelkano-run Weekly ($lang) ended with $code, not 2"
done
for example in pelkano-run@.service pelkano-run@.timer; do
    [ -f "$root/usr/share/doc/pelkano/examples/$example" ] || fail "no example $example"
done
grep -q '^ExecStart=pelkano-run ' "$root/usr/share/doc/pelkano/examples/pelkano-run@.service" ||
    fail "the example service does not start the installed pelkano-run"
[ -f "$root/usr/share/man/man1/pelkano-run.1.gz" ] || fail "no manual page pelkano-run(1)"

# ---- First steps in any order: a program folder the user began by hand (a drive mapped
# before the first start, as the README's first step does) is completed, and nothing the
# user made there is touched: their own drives, a help file of their own. Then the pieces
# the launcher made and the user removed come back.
began=$work/began
mkdir -p "$began/pelkano/dosdevices"
ln -s /media/you/BACKUP "$began/pelkano/dosdevices/f:"
ln -s /srv/data "$began/pelkano/dosdevices/d:"
[ ${#as_user[@]} -eq 0 ] || chown -R -h nobody "$began"
run_as_user XDG_DATA_HOME="$began" "${as_user[@]}" "$root/usr/bin/pelkano" --version >/dev/null ||
    fail "starting on a folder begun by hand"
[ "$(readlink "$began/pelkano/dosdevices/c:")" = "$user_home" ] || fail "C: not made in a folder begun by hand"
[ "$(readlink "$began/pelkano/dosdevices/f:")" = /media/you/BACKUP ] || fail "the user's F: was changed"
[ "$(readlink "$began/pelkano/pelkano")" = "$programs/pelkano" ] || fail "no program link in a folder begun by hand"
[ "$(readlink "$began/pelkano/PELKANO.HLP")" = "$data/PELKANO.en.HLP" ] || fail "no help in a folder begun by hand"
ls -A "$began/pelkano/dosdevices" >"$work/began.before"
rm "$began/pelkano/dosdevices/c:" "$began/pelkano/pelkano" "$began/pelkano/PELKANO.HLP"
run_as_user XDG_DATA_HOME="$began" "${as_user[@]}" "$root/usr/bin/pelkano" --version >/dev/null
[ "$(readlink "$began/pelkano/dosdevices/c:")" = "$user_home" ] || fail "a removed C: is not made again"
[ "$(readlink "$began/pelkano/pelkano")" = "$programs/pelkano" ] || fail "a removed program link is not made again"
[ "$(readlink "$began/pelkano/PELKANO.HLP")" = "$data/PELKANO.en.HLP" ] || fail "a removed help link is not made again"
ls -A "$began/pelkano/dosdevices" | diff "$work/began.before" - || fail "the drive table changed"
# A C: of the user's own (even to a folder not there) and a help file of their own stay.
rm "$began/pelkano/dosdevices/c:" "$began/pelkano/PELKANO.HLP"
ln -s /media/you/OTHER "$began/pelkano/dosdevices/c:"
echo "my help" >"$began/pelkano/PELKANO.HLP"
[ ${#as_user[@]} -eq 0 ] || chown -R -h nobody "$began"
run_as_user XDG_DATA_HOME="$began" LANG=fr_FR.UTF-8 "${as_user[@]}" "$root/usr/bin/pelkano" --version >/dev/null
[ "$(readlink "$began/pelkano/dosdevices/c:")" = /media/you/OTHER ] || fail "the user's own C: was changed"
[ "$(cat "$began/pelkano/PELKANO.HLP")" = "my help" ] || fail "the user's own help file was changed"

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
