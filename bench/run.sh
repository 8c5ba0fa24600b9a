#!/usr/bin/env bash
# The backup benchmark: Pelkano's engine against cp, rsync and dd on the same trees.
#   bench/run.sh <build folder>        (make bench: bench/run.sh build/en)
# Builds (once) a tree of 10 000 files of 1-64 KiB in 200 folders and one file of 1 GiB
# under $PELKANO_BENCH_DIR (default /tmp/pelkano-bench), then times side by side:
#   - a full backup of the tree: Pelkano, cp -r, rsync -a, rsync -a --fsync;
#   - a second run with nothing changed: Pelkano (modified files only) against rsync -a;
#   - the large file: Pelkano against dd bs=8192 conv=fsync;
# the Pelkano runs both headless (offscreen) and under Xvfb, with peak memory.
set -euo pipefail

build=${1:?usage: bench/run.sh <build folder>}
# One X server for the whole benchmark, so that its start-up is timed nowhere.
if [ -z "${PELKANO_BENCH_UNDER_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env PELKANO_BENCH_UNDER_XVFB=1 "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
work=${PELKANO_BENCH_DIR:-/tmp/pelkano-bench}

cmake --build "$build" --target pelkano_bench >/dev/null
driver=$(cd "$build" && pwd)/bench/pelkano_bench

tree=$work/tree
big=$work/big
out=$work/out
mkdir -p "$work"

if [ ! -f "$work/tree.complete" ]; then
  echo "Building the tree of 10 000 files in 200 folders..."
  rm -rf "$tree"
  python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(20240601)
for d in range(200):
    folder = os.path.join(root, "D%03d" % d)
    os.makedirs(folder)
    for f in range(50):
        size = rng.randint(1024, 64 * 1024)
        with open(os.path.join(folder, "F%02d.DAT" % f), "wb") as out:
            out.write(os.urandom(size))
PY
  touch "$work/tree.complete"
fi
if [ ! -f "$work/big.complete" ]; then
  echo "Building the file of 1 GiB..."
  rm -rf "$big"
  mkdir -p "$big"
  head -c $((1 << 30)) /dev/urandom >"$big/LARGE.BIN"
  touch "$work/big.complete"
fi
# Reads every source once, so that every tool starts from the same warm cache.
cat "$tree"/*/* "$big/LARGE.BIN" >/dev/null

# time_run <name> <command...>: elapsed seconds and peak memory (KiB) of one command,
# started with the destination empty and nothing left to write back.
declare -A secs mem
time_run() {
  local name=$1
  shift
  sync
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >"$work/last.log" 2>&1 || {
    echo "$name failed:"
    cat "$work/last.log"
    exit 1
  }
  local s m
  read -r s m <"$work/time.txt"
  secs[$name]=$s
  mem[$name]=$m
  printf '  %-34s %8.2f s  %8d KiB\n' "$name" "${secs[$name]}" "${mem[$name]}"
}

fresh() { rm -rf "$out" && mkdir -p "$out" && sync; }

# pelkano <platform> <name> <source> [--modified-only]
pelkano() {
  local platform=$1 name=$2 source=$3
  shift 3
  if [ "$platform" = xcb ]; then
    time_run "$name" env QT_QPA_PLATFORM=xcb "$driver" "$source" "$out" "$@"
  else
    time_run "$name" env QT_QPA_PLATFORM=offscreen "$driver" "$source" "$out" "$@"
  fi
}

# Pelkano's archive attributes live in an extended attribute of each source file; a fresh
# full run starts with every file marked as modified.
unmark() { find "$1" -type f -exec setfattr -x user.pelkano.archive {} + 2>/dev/null || true; }

echo "Full backup of the tree (10 000 files, 200 folders):"
for platform in offscreen xcb; do
  unmark "$tree"
  fresh
  pelkano $platform "pelkano-full-$platform" "$tree"
  pelkano $platform "pelkano-nochange-$platform" "$tree" --modified-only
done
fresh
time_run "cp -r" cp -r "$tree" "$out/tree"
fresh
time_run "rsync -a" rsync -a "$tree/" "$out/tree/"
time_run "rsync -a (nothing changed)" rsync -a "$tree/" "$out/tree/"
fresh
time_run "rsync -a --fsync" rsync -a --fsync "$tree/" "$out/tree/"

echo "Large file (1 GiB):"
for platform in offscreen xcb; do
  unmark "$big"
  fresh
  pelkano $platform "pelkano-large-$platform" "$big"
done
fresh
time_run "dd bs=8192 conv=fsync" dd if="$big/LARGE.BIN" of="$out/LARGE.BIN" bs=8192 conv=fsync
fresh

ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / max(float(sys.argv[2]), 0.001)))" "$1" "$2"; }
verdict() { python3 -c "import sys; print('ok' if float(sys.argv[1]) <= float(sys.argv[2]) else 'MISSED')" "$1" "$2"; }

echo
echo "Ratios (target in brackets):"
for platform in offscreen xcb; do
  full=${secs[pelkano-full-$platform]}
  none=${secs[pelkano-nochange-$platform]}
  large=${secs[pelkano-large-$platform]}
  r1=$(ratio "$full" "${secs[rsync -a --fsync]}")
  r2=$(ratio "$full" "${secs[cp -r]}")
  r3=$(ratio "$none" "${secs[rsync -a (nothing changed)]}")
  # Throughput ratio: dd's time over Pelkano's.
  r4=$(ratio "${secs[dd bs=8192 conv=fsync]}" "$large")
  echo " $platform:"
  echo "  full / rsync -a --fsync            $r1  [<= 1.0] $(verdict "$r1" 1.0)"
  echo "  full / cp -r                       $r2  [<= 2.0] $(verdict "$r2" 2.0)"
  echo "  no change / rsync no change        $r3  [<= 0.5] $(verdict "$r3" 0.5)"
  echo "  large-file throughput / dd         $r4  [>= 0.8] $(verdict 0.8 "$r4")"
  echo "  peak memory, full run              $((${mem[pelkano-full-$platform]} / 1024)) MiB [< 100] $(verdict "${mem[pelkano-full-$platform]}" 102399)"
done
