#!/usr/bin/env bash
# The backup benchmark: Pelkano against cp, rsync and dd on the same trees.
#   bench/run.sh <build folder> [--repeat N] [--million]     (make bench: bench/run.sh build/en)
# Builds (once) under $PELKANO_BENCH_DIR (default /tmp/pelkano-bench):
#   - a tree of 10 000 files of 1-64 KiB in 200 folders,
#   - a tree of 100 000 files of 1 000 bytes in 1 000 folders,
#   - one file of 1 GiB,
#   - with --million, a tree of 1 000 000 files of 100 bytes in 10 000 folders,
# then times side by side, every round alike (--repeat rounds, default 3, warm cache):
#   - each tree saved whole: Pelkano, `cp -r; sync`, `rsync -a; sync`, `rsync -a --fsync`;
#   - each tree again with nothing changed: Pelkano (modified files only), rsync -a;
#   - the large file: Pelkano, `cp; sync`, `dd bs=8192 conv=fsync`;
#   - the same onto an ext4 file system on a loop image (a real disk's file system rather
#     than the work folder's; named <work>@ext4, without rsync --fsync), where loop devices
#     can be used (root, mkfs.ext4); otherwise a line says why that part is skipped;
#   - the check of a backup (pelkano-run --verify, its copies made by pelkano-run --all)
#     of the 10 000-file tree, against `diff -r`, and --quick; of the large file, against `cmp`;
# Pelkano through the engine headless (offscreen) and through its own windows under Xvfb
# ($PELKANO_BENCH_VARIANTS, default "engine:offscreen windows:xcb"), with the peak memory
# and the longest time the window went without handling its events; every line gives the
# elapsed time and the processor time (user and system) beside it. The million-file tree
# is saved once by each variant, for the memory alone. The table and the ratios against
# the targets come last (bench/summary.py).
set -euo pipefail

build=${1:?usage: bench/run.sh <build folder> [--repeat N] [--million]}
shift
repeat=${PELKANO_BENCH_REPEAT:-3}
million=${PELKANO_BENCH_MILLION:-0}
while [ $# -gt 0 ]; do
  case $1 in
  --repeat)
    repeat=${2:?--repeat needs a number}
    shift 2
    ;;
  --million)
    million=1
    shift
    ;;
  *)
    echo "unknown option: $1" >&2
    exit 2
    ;;
  esac
done
variants=${PELKANO_BENCH_VARIANTS:-engine:offscreen windows:xcb}

# One X server for the whole benchmark, so that its start-up is timed nowhere.
if [ -z "${PELKANO_BENCH_UNDER_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env PELKANO_BENCH_UNDER_XVFB=1 \
    PELKANO_BENCH_REPEAT="$repeat" PELKANO_BENCH_MILLION="$million" "$0" "$build"
fi
here=$(cd "$(dirname "$0")" && pwd)
work=${PELKANO_BENCH_DIR:-/tmp/pelkano-bench}

cmake --build "$build" --target pelkano_bench pelkano-run >/dev/null
driver=$(cd "$build" && pwd)/bench/pelkano_bench
runner=$(cd "$build" && pwd)/pelkano-run

work_out=$work/out
out=$work_out
results=$work/results.tsv
mkdir -p "$work"
: >"$results"

# make_tree <name> <folders> <files per folder> <least size> <largest size>
make_tree() {
  local name=$1
  [ -f "$work/$name.complete" ] && return 0
  echo "Building $name ($(($2 * $3)) files in $2 folders)..."
  rm -rf "${work:?}/$name"
  python3 - "$work/$name" "$2" "$3" "$4" "$5" <<'PY'
import os, random, sys
root, folders, files, least, largest = sys.argv[1], *map(int, sys.argv[2:])
rng = random.Random(20240601)
for d in range(folders):
    folder = os.path.join(root, "D%04d" % d)
    os.makedirs(folder)
    for f in range(files):
        with open(os.path.join(folder, "F%03d.DAT" % f), "wb") as out:
            out.write(os.urandom(rng.randint(least, largest)))
PY
  touch "$work/$name.complete"
}
make_tree tree10k 200 50 1024 65536
make_tree tree100k 1000 100 1000 1000
[ "$million" = 1 ] && make_tree tree1m 10000 100 100 100
if [ ! -f "$work/big.complete" ]; then
  echo "Building the file of 1 GiB..."
  rm -rf "$work/big"
  mkdir -p "$work/big"
  head -c $((1 << 30)) /dev/urandom >"$work/big/LARGE.BIN"
  touch "$work/big.complete"
fi

# The ext4 loop image, made afresh for each benchmark and mounted under the work folder.
ext4_image=$work/ext4.img
ext4_mount=$work/ext4
ext4_ready=0
ext4_skip() { echo "ext4 loop image: skipped ($1)"; }
setup_ext4() {
  if [ "$(id -u)" != 0 ]; then
    ext4_skip "loop devices need root"
    return
  fi
  if ! command -v mkfs.ext4 >/dev/null || ! command -v losetup >/dev/null; then
    ext4_skip "mkfs.ext4 or losetup is missing"
    return
  fi
  mkdir -p "$ext4_mount"
  if mountpoint -q "$ext4_mount"; then umount "$ext4_mount"; fi
  rm -f "$ext4_image"
  # Room for the largest work (the file of 1 GiB) and inodes for the 100 000 files.
  truncate -s 4G "$ext4_image"
  if ! mkfs.ext4 -q -F -N 262144 "$ext4_image" >"$work/mkfs.log" 2>&1; then
    ext4_skip "mkfs.ext4 failed: $(tail -1 "$work/mkfs.log")"
    return
  fi
  if ! mount -o loop "$ext4_image" "$ext4_mount" 2>"$work/mount.log"; then
    ext4_skip "no loop device can be mounted here: $(tail -1 "$work/mount.log")"
    rm -f "$ext4_image"
    return
  fi
  ext4_ready=1
  trap 'umount "$ext4_mount" 2>/dev/null; rm -f "$ext4_image"' EXIT
}
setup_ext4

# Reads every source once, so that every tool starts from the same warm cache.
warm() { find "$1" -type f -exec cat {} + >/dev/null; }

# The windows' program ends without unwinding: its temporary program folder is left in here.
export TMPDIR=$work/tmp

# time_run <name> <command...>: elapsed seconds, processor seconds (user and system) and
# peak memory of one command, started with nothing left to write back; a line of the
# results.
time_run() {
  local name=$1
  shift
  rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
  sync
  /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt" "$@" >"$work/last.log" 2>&1 || {
    echo "$name failed:"
    cat "$work/last.log"
    exit 1
  }
  local s m user sys cpu runms gap
  read -r s m user sys <"$work/time.txt"
  cpu=$(python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) + float(sys.argv[2])))" "$user" "$sys")
  # The driver's own line: files ... failed 0 run-ms <ms> max-gap-ms <ms>.
  runms=- gap=-
  if grep -q '^files ' "$work/last.log"; then
    if ! grep -q '^files .* failed 0 ' "$work/last.log"; then
      echo "$name: files were not saved:"
      cat "$work/last.log"
      exit 1
    fi
    read -r runms gap < <(sed -n 's/^files .* run-ms \([0-9]*\) max-gap-ms \([0-9.]*\).*/\1 \2/p' "$work/last.log")
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$s" "$m" "$runms" "$gap" "$cpu" >>"$results"
  printf '  %-40s %7.2f s  cpu %6.2f s  %7d KiB  run %6s ms  longest gap %6s ms\n' "$name" "$s" "$cpu" "$m" \
    "$runms" "$gap"
}

fresh() { rm -rf "$out" && mkdir -p "$out" && sync; }

# Pelkano's archive attributes live in an extended attribute of each source file; a full
# run starts with every file marked as modified.
unmark() { find "$1" -type f -exec setfattr -x user.pelkano.archive {} + 2>/dev/null || true; }

# pelkano <variant> <name> <source> [--modified-only]: each variant keeps its program folder,
# which the destination records as the one whose backup it holds. A run that does not end
# with the driver's line of counts (a stop, an error box) fails the benchmark.
pelkano() {
  local kind=${1%%:*} platform=${1##*:} name=$2 source=$3
  shift 3
  local mode=()
  [ "$kind" = windows ] && mode=(--windows)
  time_run "$name" env QT_QPA_PLATFORM="$platform" "$driver" "${mode[@]}" --program "$work/program-$kind" \
    "$@" "$source" "$out"
  if ! grep -q '^files ' "$work/last.log"; then
    echo "$name did not save:"
    cat "$work/last.log"
    exit 1
  fi
}

# tree_round <tree> [<label>]: one round of every tool over a tree, into $out; the rows are
# named after the label (the tree's name unless given).
tree_round() {
  local tree=$1 src=$work/$1 label=${2:-$1}
  for variant in $variants; do
    unmark "$src"
    fresh
    pelkano "$variant" "$label full pelkano $variant" "$src"
    pelkano "$variant" "$label no-change pelkano $variant" "$src" --modified-only
  done
  fresh
  time_run "$label full cp -r; sync" sh -c 'cp -r "$1" "$2" && sync' sh "$src" "$out/tree"
  fresh
  time_run "$label full rsync -a; sync" sh -c 'rsync -a "$1/" "$2/" && sync' sh "$src" "$out/tree"
  time_run "$label no-change rsync -a" rsync -a "$src/" "$out/tree/"
  fresh
  # rsync --fsync takes half a minute a round: onto the work folder only.
  if [ "$label" = "$tree" ]; then
    time_run "$label full rsync -a --fsync" rsync -a --fsync "$src/" "$out/tree/"
    fresh
  fi
}

# large_round [<label>]: the large file into $out, rows named after the label ("large").
large_round() {
  local label=${1:-large}
  for variant in $variants; do
    unmark "$work/big"
    fresh
    pelkano "$variant" "$label pelkano $variant" "$work/big"
  done
  fresh
  time_run "$label cp; sync" sh -c 'cp "$1" "$2" && sync' sh "$work/big/LARGE.BIN" "$out/LARGE.BIN"
  fresh
  time_run "$label dd bs=8192 conv=fsync" dd if="$work/big/LARGE.BIN" of="$out/LARGE.BIN" bs=8192 conv=fsync
  fresh
}

# verify_round: a backup made by pelkano-run, then checked by it and by diff -r and cmp.
# Its program folder maps C: to the benchmark's folder and F: to the copies'.
verify_round() {
  local program=$work/verify-program
  rm -rf "$program" && mkdir -p "$program/dosdevices"
  ln -s "$work" "$program/dosdevices/c:"
  ln -s "$out" "$program/dosdevices/f:"
  printf '@%-40s%-80s\r\n&%-80s11\r\n@%-40s%-80s\r\n&%-80s11\r\n' \
    TREE10K 'F:\' 'C:\tree10k\' LARGE 'F:\' 'C:\big\' >"$program/PELKANO.PAR"
  fresh
  "$runner" --folder "$program" --all TREE10K >/dev/null
  "$runner" --folder "$program" --all LARGE >/dev/null
  warm "$work/tree10k" && warm "$out/tree10k"
  time_run "tree10k verify pelkano-run" "$runner" --folder "$program" --verify TREE10K
  time_run "tree10k verify pelkano-run --quick" "$runner" --folder "$program" --verify --quick TREE10K
  time_run "tree10k verify diff -r" diff -r "$work/tree10k" "$out/tree10k"
  warm "$work/big" && warm "$out/big"
  time_run "large verify pelkano-run" "$runner" --folder "$program" --verify LARGE
  time_run "large verify cmp" cmp "$work/big/LARGE.BIN" "$out/big/LARGE.BIN"
  rm -rf "$program"
  fresh
}

for round in $(seq 1 "$repeat"); do
  echo "Round $round of $repeat:"
  for tree in tree10k tree100k; do
    warm "$work/$tree"
    tree_round $tree
  done
  warm "$work/big"
  large_round
  verify_round
  if [ "$ext4_ready" = 1 ]; then
    out=$ext4_mount/out
    for tree in tree10k tree100k; do
      warm "$work/$tree"
      tree_round $tree "$tree@ext4"
    done
    warm "$work/big"
    large_round large@ext4
    out=$work_out
  fi
done
if [ "$million" = 1 ]; then
  echo "The million-file tree, for the memory:"
  warm "$work/tree1m"
  for variant in $variants; do
    unmark "$work/tree1m"
    fresh
    pelkano "$variant" "tree1m full pelkano $variant" "$work/tree1m"
  done
  fresh
fi
rm -rf "$TMPDIR"

echo
python3 "$here/summary.py" "$results" $variants
