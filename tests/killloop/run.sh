#!/usr/bin/env bash
# Kill loops: SIGKILL at random moments of parameter-file saves and of backup runs, and
# after every kill a check of what was left on disk.
#   tests/killloop/run.sh [build folder]      (default build/en)
# KILLS (default 300) is the number of kills that must land inside saves, and again inside
# runs; KILLLOOP_PAR_TEMPS=count only counts the parameter-file temporaries instead of
# requiring that they do not pile up. The work folder is removed when every check passed.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/en}
kills=${KILLS:-300}
driver=$build/tests/killloop/pelkano_killloop
export QT_QPA_PLATFORM=offscreen

cmake --build "$build" -j 8 --target pelkano_killloop >/dev/null
# On the build's own disk: extended attributes (the archive stamps) work there, unlike on
# an older tmpfs.
work=$(mktemp -d "$(realpath "$build")/killloop.XXXXXX")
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
start=$(now_ms)
"$driver" backup "$src" "$dst" all >>"$work/driver.log"
run_ms=$(($(now_ms) - start))
check tree-check "$src" "$dst" --final
landed=0
tries=0
ended=0
while [ "$landed" -lt "$kills" ] && [ "$tries" -lt $((kills * 4)) ]; do
    tries=$((tries + 1))
    "$driver" tree-change "$src" "$tries" $((RANDOM % 8))
    mode=all
    [ $((RANDOM % 2)) -eq 0 ] && mode=modified
    rm -f "$work/mark"
    outcome=$(KILLLOOP_MARK=$work/mark kill_after "$(random_ms $((run_ms + run_ms / 5)))" \
        "$driver" backup "$src" "$dst" "$mode")
    case $outcome in
    killed) [ -f "$work/mark" ] && landed=$((landed + 1)) ;;
    ended) ended=$((ended + 1)) ;;
    *) violations=$((violations + 1)); echo "backup run $outcome" >&2 ;;
    esac
    check tree-check "$src" "$dst"
done
summary=$(tail -n 1 "$log")
"$driver" backup "$src" "$dst" all >>"$work/driver.log" || violations=$((violations + 1))
check tree-check "$src" "$dst" --final
echo "backup: $landed kills inside runs ($tries tries, $ended runs ended first, an uncut run takes" \
    "${run_ms} ms); after the last kill: $summary; after a whole run: $(tail -n 1 "$log")"

if [ "$violations" -ne 0 ]; then
    echo "$violations failed checks; see $work/checks.log" >&2
    exit 1
fi
rm -rf "$work"
echo "no violation"
