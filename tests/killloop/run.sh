#!/usr/bin/env bash
# Kill loops: SIGKILL at random moments of parameter-file saves, of backup runs and of
# restores, and after every kill a check of what was left on disk.
#   tests/killloop/run.sh [build folder]      (default build/en)
#   runuser -u nobody -- tests/killloop/run.sh build/en     (the same as an ordinary user)
# KILLS (default 300) is the number of kills that must land inside saves, and again inside
# runs (RESTORE_KILLS, default KILLS, inside restores); every fifth run holds its flushes so that they never reach the disk, and must then
# leave every archive attribute it found set. KILLLOOP_PAR_TEMPS=count only counts the
# parameter-file temporaries instead of requiring that they do not pile up. The work folder
# is removed when every check passed.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/en}
kills=${KILLS:-300}
driver=$build/tests/killloop/pelkano_killloop
export QT_QPA_PLATFORM=offscreen

# An ordinary user runs the loops from a build folder it cannot write (permission bits then
# count): the driver is only used, and the work folder goes to TMPDIR.
if [ -w "$build" ]; then
    cmake --build "$build" -j 6 --target pelkano_killloop >/dev/null
    # On the build's own disk: extended attributes (the archive stamps) work there, unlike
    # on an older tmpfs.
    work=$(mktemp -d "$(realpath "$build")/killloop.XXXXXX")
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/killloop.XXXXXX")
fi
violations=0
log=$work/checks.log
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

now_ms() { date +%s%3N; }
random_ms() { echo $(((RANDOM * 32768 + RANDOM) % $1)); }
sleep_ms() { sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }

# Starts the command, kills it after the given milliseconds; prints "killed" or "ended".
kill_after() {
    local ms=$1
    shift
    "$@" >>"$work/driver.log" 2>&1 &
    local pid=$!
    sleep_ms "$ms"
    kill -KILL "$pid" 2>/dev/null || true
    if wait "$pid"; then echo ended; else
        local rc=$?
        [ "$rc" -eq 137 ] && echo killed || echo "failed $rc"
    fi
}

check() {
    if ! "$driver" "$@" >>"$log" 2>&1; then
        violations=$((violations + 1))
        echo "check failed: $*" >&2
        tail -n 5 "$log" >&2
    fi
}

par_temp_flag=()
[ "${KILLLOOP_PAR_TEMPS:-}" = count ] && par_temp_flag=(--count-temps-only)

# ---- Parameter-file saves: each kill counts once a save has begun since the start.
par=$work/par
mkdir -p "$par"
"$driver" par-save "$par" 1
start=$(now_ms)
"$driver" par-save "$par" 20
per_start=$(($(now_ms) - start))
landed=0
tries=0
while [ "$landed" -lt "$kills" ] && [ "$tries" -lt $((kills * 4)) ]; do
    tries=$((tries + 1))
    before=$(grep -c '^begin' "$par/saves.log")
    outcome=$(kill_after "$(random_ms $((per_start + 50)))" "$driver" par-save "$par")
    after=$(grep -c '^begin' "$par/saves.log")
    [ "$outcome" = killed ] && [ "$after" -gt "$before" ] && landed=$((landed + 1))
    check par-check "$par" "${par_temp_flag[@]}"
done
par_versions=$(grep -c '^end' "$par/saves.log")
"$driver" par-save "$par" 1
check par-check "$par" --final "${par_temp_flag[@]}"
echo "parameter file: $landed kills inside saves ($tries tries), $par_versions saves ended;" \
    "$(tail -n 1 "$log")"

# ---- Backup runs: each kill counts once the run has begun; sources change between runs.
src=$work/source
dst=$work/dest
mkdir -p "$src" "$dst"
"$driver" tree-make "$src"
"$driver" backup "$src" "$dst" all >>"$work/driver.log"
check tree-check "$src" "$dst" --final
# How long an uncut run of either kind takes once the copies exist: kills land within it.
declare -A run_ms
for mode in all modified; do
    "$driver" tree-change "$src" 0 4
    start=$(now_ms)
    "$driver" backup "$src" "$dst" $mode >>"$work/driver.log"
    run_ms[$mode]=$(($(now_ms) - start))
done
landed=0
tries=0
ended=0
held=0
held_landed=0
while [ "$landed" -lt "$kills" ] && [ "$tries" -lt $((kills * 4)) ]; do
    tries=$((tries + 1))
    "$driver" tree-change "$src" "$tries" $((RANDOM % 8))
    mode=all
    [ $((RANDOM % 2)) -eq 0 ] && mode=modified
    rm -f "$work/mark"
    # One run in five has flushes that never reach the disk: it must clear no archive
    # attribute. It waits for its last flush for ever, so its kill may come later too.
    hold=0
    still=()
    window=${run_ms[$mode]}
    if [ $((tries % 5)) -eq 0 ]; then
        hold=1
        held=$((held + 1))
        window=$((window * 2))
        "$driver" archive-set "$src" "$work/archive-set"
        still=(--still-set "$work/archive-set")
    fi
    outcome=$(KILLLOOP_HOLD_FLUSHES=$hold KILLLOOP_MARK=$work/mark \
        kill_after "$(random_ms $((window + 1)))" "$driver" backup "$src" "$dst" "$mode")
    case $outcome in
    killed)
        if [ -f "$work/mark" ]; then
            landed=$((landed + 1))
            held_landed=$((held_landed + hold))
        fi
        ;;
    ended) ended=$((ended + 1)) ;;
    *) violations=$((violations + 1)); echo "backup run $outcome" >&2 ;;
    esac
    check tree-check "$src" "$dst" "${still[@]}"
done
summary=$(tail -n 1 "$log")
"$driver" backup "$src" "$dst" all >>"$work/driver.log" || violations=$((violations + 1))
check tree-check "$src" "$dst" --final
echo "backup: $landed kills inside runs, $held_landed of them with flushes held ($tries tries, $held held," \
    "$ended runs ended first," \
    "uncut runs take ${run_ms[all]} ms saving all, ${run_ms[modified]} ms the modified); after the last kill: $summary; after a whole run: $(tail -n 1 "$log")"

# ---- Restores in place, replacing what differs: each kill counts once the restore has
# begun. Before each, some sources change and some are removed; afterwards every target is
# the file the restore found or the whole copy, and the run that follows saves none of the
# temporaries a killed restore left.
restore_kills=${RESTORE_KILLS:-$kills}
"$driver" restore-prepare "$src" "$work/state" 0 12
start=$(now_ms)
"$driver" restore "$src" "$dst" >>"$work/driver.log"
restore_ms=$(($(now_ms) - start))
"$driver" backup "$src" "$dst" all >>"$work/driver.log" || true
landed=0
tries=0
ended=0
with_temps=0
while [ "$landed" -lt "$restore_kills" ] && [ "$tries" -lt $((restore_kills * 4)) ]; do
    tries=$((tries + 1))
    "$driver" restore-prepare "$src" "$work/state" "$tries" $((4 + RANDOM % 12))
    rm -f "$work/mark"
    outcome=$(KILLLOOP_MARK=$work/mark kill_after "$(random_ms $((restore_ms + 1)))" "$driver" restore "$src" "$dst")
    case $outcome in
    killed) [ -f "$work/mark" ] && landed=$((landed + 1)) ;;
    ended) ended=$((ended + 1)) ;;
    *) violations=$((violations + 1)); echo "restore $outcome" >&2 ;;
    esac
    check restore-check "$src" "$dst" "$work/state"
    left=$(tail -n 1 "$log" | sed -n 's/.*temporaries in the sources \([0-9]*\).*/\1/p')
    [ "${left:-0}" -gt 0 ] && with_temps=$((with_temps + 1))
    "$driver" backup "$src" "$dst" all >>"$work/driver.log" || violations=$((violations + 1))
    check restore-check "$src" "$dst" "$work/state"
done
echo "restore: $landed kills inside restores ($tries tries, $ended restores ended first," \
    "$with_temps left a temporary in the sources," \
    "an uncut restore takes $restore_ms ms); after the last: $(tail -n 1 "$log")"

if [ "$violations" -ne 0 ]; then
    echo "$violations failed checks; see $work/checks.log" >&2
    exit 1
fi
rm -rf "$work"
echo "no violation"
