#!/usr/bin/env python3
"""The benchmark's table and its ratios against the targets.

    summary.py <results.tsv> <variant>...

Each line of the results: name, seconds, peak KiB, the driver's run milliseconds and its
longest gap between two handled events in milliseconds ("-" for the other tools), and the
processor seconds (user and system; the machine's other load changes them less than the
elapsed time). Every name may come several times (one per round): the table shows the
median and the spread, the ratios are taken between medians of the elapsed times.
"""
import statistics
import sys
from collections import OrderedDict

GAP_TARGET_MS = 300
MEMORY_TARGET_MIB = 100
MILLION_MEMORY_TARGET_MIB = 40


def load(path):
    runs = OrderedDict()
    with open(path) as results:
        for line in results:
            name, secs, kib, runms, gap, cpu = line.rstrip("\n").split("\t")
            runs.setdefault(name, []).append((float(secs), int(kib), None if runms == "-" else int(runms),
                                              None if gap == "-" else float(gap), float(cpu)))
    return runs


def main():
    runs = load(sys.argv[1])
    variants = sys.argv[2:]
    median = {name: statistics.median(r[0] for r in rows) for name, rows in runs.items()}

    print("| work | rounds | median s | spread s | cpu s, median | peak MiB | Pelkano's run, median ms "
          "| longest gap ms |")
    print("|---|---|---|---|---|---|---|---|")
    for name, rows in runs.items():
        secs = [r[0] for r in rows]
        runms = [r[2] for r in rows if r[2] is not None]
        gaps = [r[3] for r in rows if r[3] is not None]
        print("| %s | %d | %.2f | %.2f-%.2f | %.2f | %.1f | %s | %s |" % (
            name, len(rows), median[name], min(secs), max(secs), statistics.median(r[4] for r in rows),
            max(r[1] for r in rows) / 1024, "%d" % statistics.median(runms) if runms else "",
            "%.0f" % max(gaps) if gaps else ""))

    print()
    print("Ratios of medians against the targets:")

    def check(label, value, target, at_most=True):
        ok = value <= target if at_most else value >= target
        sign = "<=" if at_most else ">="
        print("  %-52s %6.2f  [%s %s] %s" % (label, value, sign, target, "ok" if ok else "MISSED"))

    def ratio(label, name, reference, target):
        if name in median and reference in median:
            check(label, median[name] / max(median[reference], 0.001), target)

    # Processor time (user and system) of Pelkano's run against the peer's; no target: shown.
    def cpu_ratio(label, name, reference, target):
        if name in runs and reference in runs:
            mine = statistics.median(r[4] for r in runs[name])
            theirs = statistics.median(r[4] for r in runs[reference])
            value = mine / max(theirs, 0.001)
            if target is None:
                print("  %-52s %6.2f" % (label, value))
            else:
                check(label, value, target)

    for variant in variants:
        print(" %s:" % variant)
        # The work folder's file system, then the ext4 loop image's (where it was timed).
        for place in ("", "@ext4"):
            if place and not any(name.startswith("tree10k@ext4 ") for name in median):
                continue
            if place:
                print("  onto the ext4 loop image:")
            for tree, cp_target, rsync_target in (("tree10k", 0.5, 0.7), ("tree100k", 0.5, 0.8)):
                at = tree + place
                full = "%s full pelkano %s" % (at, variant)
                ratio("%s full / cp -r; sync" % at, full, "%s full cp -r; sync" % at, cp_target)
                ratio("%s full / rsync -a; sync" % at, full, "%s full rsync -a; sync" % at, rsync_target)
                ratio("%s full / rsync -a --fsync" % at, full, "%s full rsync -a --fsync" % at, 1.0)
                cpu_ratio("%s full, processor time / cp's" % at, full, "%s full cp -r; sync" % at,
                          1.5 if tree == "tree100k" else None)
                ratio("%s no change / rsync -a no change" % at, "%s no-change pelkano %s" % (at, variant),
                      "%s no-change rsync -a" % at, 0.4 if tree == "tree100k" else 0.5)
            large = "large%s pelkano %s" % (place, variant)
            for peer, target in (("cp; sync", 1.0), ("dd bs=8192 conv=fsync", 0.8)):
                reference = "large%s %s" % (place, peer)
                if large in median and reference in median:
                    check("large%s throughput / %s" % (place, peer), median[reference] / max(median[large], 0.001),
                          target, at_most=False)
        own = {name: rows for name, rows in runs.items() if name.endswith(" pelkano " + variant)}
        gaps = [r[3] for rows in own.values() for r in rows if r[3] is not None]
        if gaps:
            check("longest time without handling events, ms", max(gaps), GAP_TARGET_MS)
        peaks = {}
        for name, rows in own.items():
            work = name.split(" ")[0]
            peaks[work] = max([peaks.get(work, 0)] + [r[1] / 1024 for r in rows])
        if peaks:
            check("peak memory of every run, MiB", max(peaks.values()), MEMORY_TARGET_MIB)
            if "tree1m" in peaks:
                check("peak memory at a million files, MiB", peaks["tree1m"], MILLION_MEMORY_TARGET_MIB)
            by_tree = ", ".join("%s %.1f" % (tree, mib) for tree, mib in sorted(peaks.items()))
            print("  %-52s %s" % ("peak memory by work, MiB", by_tree))

    print(" the check of a backup (pelkano-run --verify):")
    ratio("tree10k verify / diff -r", "tree10k verify pelkano-run", "tree10k verify diff -r", 1.0)
    ratio("tree10k verify --quick / diff -r", "tree10k verify pelkano-run --quick", "tree10k verify diff -r", 1.0)
    ratio("large verify / cmp", "large verify pelkano-run", "large verify cmp", 1.0)


if __name__ == "__main__":
    main()
