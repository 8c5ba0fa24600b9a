"""The fault pass of the real-disk check: runs whose disk goes away, fills up or turns
read-only while they copy.

Each case saves the tree whole (but the full disk, too small for it), appends a line to
every file of the tree, and runs again while the fault strikes once the disk has taken a
part of the new copies. Then the disk is mounted again (or set writable again) and:
  - no archive mark is cleared on a source whose copy is not whole with its current bytes;
  - no copy is cut short: each is whole, with the older bytes or the current ones;
  - --verify reports every source without a whole current copy;
  - copies written to the folder under a lazily unmounted disk are counted (and removed).
"""

import json
import os
import subprocess
import time
from collections import Counter

import disks
import onedisk
import treecheck as tc

CHANGED = b"\n# changed by the fault pass\n"
CASES = {
    "fault: xfs shut down (xfs_io shutdown)": dict(kind="xfs", fault="shutdown"),
    "fault: disk unmounted mid-run (umount -l)": dict(kind="ext4", fault="lazy"),
    "fault: full disk (ext4 of 96 MiB)": dict(kind="ext4", fault="full", size_mb=96),
    "fault: read-only remount mid-run": dict(kind="ext4", fault="readonly"),
}
# The disk pulled out right after a run ended: every copy whose source the run marked saved
# must be on the disk by then (the loop devices write straight to their images, so the
# image then holds what reached the disk).
for kind in ("ext4", "xfs", "exfat", "ntfs"):
    CASES[f"fault: {disks.KINDS[kind]['title'].split(' (')[0]} pulled out after the run"] = dict(
        kind=kind, fault="pulled")


def used_bytes(path):
    s = os.statvfs(path)
    return (s.f_blocks - s.f_bfree) * s.f_frsize


def change_every_file(c, entries):
    """Appends a line to every file of the tree, once per file of several names."""
    seen = set()
    for rel, st in entries.items():
        if tc.kind_of(st) == "file" and st.st_ino not in seen and st.st_mode & 0o200:
            seen.add(st.st_ino)
            with open(os.path.join(c, rel), "ab") as f:
                f.write(CHANGED)


def strike(case, disk, process, start_used, share_bytes):
    """Waits until the disk has taken share_bytes more, then makes the fault; returns what
    was done, or why nothing was."""
    m = disk.mount_point
    while process.poll() is None:
        try:
            grown = used_bytes(m) - start_used
        except OSError:
            grown = 0
        if grown >= share_bytes:
            break
        time.sleep(0.005)
    else:
        return "the run ended before the fault"
    if case["fault"] == "shutdown":
        p = disks.sh("xfs_io", "-x", "-c", "shutdown", m, check=False)
        return f"shut down after {grown >> 20} MiB" + ("" if p.returncode == 0 else ": " + p.stderr.strip())
    if case["fault"] == "lazy":
        disks.sh("umount", "-l", m)
        return f"unmounted after {grown >> 20} MiB"
    # Read-only: the remount is refused while a file is open for writing; tried until it holds.
    while process.poll() is None:
        if disks.sh("mount", "-o", "remount,ro", m, check=False).returncode == 0:
            return f"remounted read-only after {grown >> 20} MiB or more"
        time.sleep(0.002)
    return "the run ended before the remount held"


def check_disk(p, place, src_entries, roots, old_bytes, check_cut=True):
    """Marks against copies, and copies against both versions of their source."""
    dst = os.path.join(os.fsencode(place.f), b"BACKUP")
    dst_entries = tc.scan(dst)[0] if os.path.isdir(dst) else {}
    wanted = tc.expected_entries(src_entries, roots)
    c = os.fsencode(place.c)
    marked_bad, cut, not_current = set(), set(), set()
    for rel, kind in wanted.items():
        if kind != "file":
            continue
        src, copy = os.path.join(c, rel), os.path.join(dst, rel)
        with open(src, "rb") as f:
            current = f.read()
        got = None
        if rel in dst_entries and tc.kind_of(dst_entries[rel]) == "file":
            try:
                with open(copy, "rb") as f:
                    got = f.read()
            except OSError:
                got = b"<unreadable>"
        if got != current:
            not_current.add(rel)
            if onedisk.marked_saved(src, os.lstat(src)):
                marked_bad.add(rel)
            if got is not None and (old_bytes is None or got != old_bytes(current)):
                cut.add(rel)
    p.point("no archive mark cleared on a source without a whole current copy", not marked_bad,
            onedisk.examples(marked_bad))
    if check_cut:
        p.point("no copy cut short (each holds its older bytes or its current ones)", not cut,
                onedisk.examples(cut))
    return not_current


def one_case(name, case, work, master, labels, exe, place_class):
    place = place_class(work, f"fault-{case['fault']}-{case['kind']}", master, labels)
    with open(place.job(exe, labels, True)) as f:
        p = onedisk.Pass(json.load(f))
    disk = disks.Disk(case["kind"], os.path.join(place.root, "disk.img"), place.f, case.get("size_mb", 1024))
    roots = [os.path.join(b"TREE", label.encode()) for label in labels]
    c = os.fsencode(place.c)
    try:
        disk.mount()
        src_entries = tc.scan(c)[0]
        time.sleep(1)
        old_bytes = None
        if case["fault"] == "pulled":
            return pulled_case(p, place, disk, exe, roots)
        if case["fault"] != "full":
            code, _, _ = p.pelkano("first run")
            p.point("first run, no fault: exit 0", code == 0, f"exit {code}")
            change_every_file(c, src_entries)
            old_bytes = lambda current: current[:-len(CHANGED)] if current.endswith(CHANGED) else None  # noqa: E731
            time.sleep(1)
        start_used = used_bytes(place.f)
        log = open(os.path.join(place.logs, "fault-run.log"), "wb")
        command = [exe, "--folder", place.prog, "REALDISKS"]
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
        total = sum(st.st_size for st in src_entries.values() if tc.kind_of(st) == "file")
        # A remount read-only waits for a moment with no file open for writing: it is begun
        # earlier, so that it holds before a fast run is over.
        share = total // 16 if case["fault"] == "readonly" else total // 4
        done = "the disk filled" if case["fault"] == "full" else strike(case, disk, process, start_used, share)
        try:
            code = process.wait(timeout=600)
        except subprocess.TimeoutExpired:
            process.kill()
            code = process.wait()
            p.point("the run ends after the fault", False, "killed after 600 s")
        log.close()
        with open(os.path.join(place.logs, "fault-run.log"), "rb") as f:
            out = f.read().decode("utf-8", "replace")
        m = onedisk.SUMMARY.search(out)
        reasons = Counter(reason for _, reason in onedisk.NOT_SAVED.findall(out))
        p.figures.update(fault=done, code=code, saved=int(m.group(1).replace(" ", "")) if m else -1,
                         not_saved=int(m.group(3).replace(" ", "")) if m else -1,
                         reasons=dict(reasons.most_common(4)),
                         last_line=(out.strip().splitlines() or [""])[-1][:160])
        print(f"  {done}; run exit {code}; {p.figures['last_line']}")
        p.point("the fault struck during the run", "ended before" not in done, done)
        p.point("the run says not everything was saved (exit not 0)", code != 0, f"exit {code}")
        # No file stands where a folder of the tree belongs: a reason saying so hides the fault.
        false_reasons = {r: n for r, n in reasons.items() if "a file stands where a folder belongs" in r}
        p.point("the reasons name the fault", not false_reasons,
                "; ".join(f"{n} '{r}'" for r, n in false_reasons.items()))
        # The disk back as a user gets it again: unmounted, repaired by its own driver
        # (log replay), mounted.
        strays = 0
        if case["fault"] == "lazy":
            under = os.path.join(place.f, "BACKUP")
            strays = sum(len(files) for _, _, files in os.walk(under)) if os.path.isdir(under) else 0
            subprocess.run(["rm", "-rf", under])
            time.sleep(0.5)
        elif case["fault"] == "readonly":
            disks.sh("mount", "-o", "remount,rw", place.f, check=False)
        disk.unmount()
        disk.mount()
        p.figures["copies written under the mount point"] = strays
        not_current = check_disk(p, place, tc.scan(c)[0], roots, old_bytes)
        vcode, vout, _ = p.pelkano("verify", "--verify")
        reported = {onedisk.rel_of(path) for kind, path, _ in onedisk.VERIFY_LINE.findall(vout) if kind != "Extra"}
        missed = not_current - reported
        p.point("verify reports every source without a whole current copy", not missed, onedisk.examples(missed))
        p.figures.update(verify_code=vcode, verify_reported=len(reported), not_current=len(not_current))
    except Exception as e:
        p.point("the case ran to its end", False, f"{type(e).__name__}: {e}")
    finally:
        disk.release()
        place.source.release()
    return dict(points=p.points, figures=p.figures)


def pulled_case(p, place, disk, exe, roots):
    """A first run, then the disk as it stood when the run ended, repaired if it must be."""
    c = os.fsencode(place.c)
    code, out, _ = p.pelkano("run")
    m = onedisk.SUMMARY.search(out)
    pulled = disk.pulled(os.path.join(place.root, "pulled.img"), place.f)
    disk.release()
    p.figures.update(fault="pulled out after the run", code=code,
                     saved=int(m.group(1).replace(" ", "")) if m else -1,
                     not_saved=int(m.group(3).replace(" ", "")) if m else -1,
                     reasons=dict(Counter(r for _, r in onedisk.NOT_SAVED.findall(out)).most_common(4)),
                     last_line=(out.strip().splitlines() or [""])[-1][:160])
    try:
        try:
            pulled.mount()
        except RuntimeError:
            p.figures["repaired"] = pulled.repair()
            pulled.mount()
        p.figures["copies written under the mount point"] = 0
        not_current = check_disk(p, place, tc.scan(c)[0], roots, None, check_cut=False)
        vcode, vout, _ = p.pelkano("verify", "--verify")
        reported = {onedisk.rel_of(path) for kind, path, _ in onedisk.VERIFY_LINE.findall(vout) if kind != "Extra"}
        missed = not_current - reported
        p.point("verify reports every source without a whole current copy", not missed, onedisk.examples(missed))
        p.figures.update(verify_code=vcode, verify_reported=len(reported), not_current=len(not_current))
    except RuntimeError as e:
        marked = {rel for rel, kind in tc.expected_entries(tc.scan(c)[0], roots).items() if kind == "file"
                  and onedisk.marked_saved(os.path.join(c, rel), os.lstat(os.path.join(c, rel)))}
        p.point("the pulled disk can be mounted again (after its repair tool)", False, str(e)[:200])
        p.point("no archive mark cleared on a source without a whole current copy", not marked,
                onedisk.examples(marked))
    finally:
        pulled.release()
    return dict(points=p.points, figures=p.figures)


def fault_pass(work, master, labels, exe, place_class):
    results = {}
    for name, case in CASES.items():
        print(f"\n===== {name}", flush=True)
        try:
            results[name] = one_case(name, case, work, master, labels, exe, place_class)
        except Exception as e:  # the other cases are made all the same
            results[name] = dict(points=[["the case could be set up", False, f"{type(e).__name__}: {e}"]],
                                 figures={})
    return results


def summary(name, result):
    f = result["figures"]
    lines = [f"== {name}"]
    if "code" in f:
        lines.append(f"   {f['fault']}; run exit {f['code']}, saved {f['saved']}, not saved {f['not_saved']}")
        for reason, n in f["reasons"].items():
            lines.append(f"          {n:6d}  {reason}")
        lines.append(f"   last line: {f['last_line']}")
    if "verify_code" in f:
        lines.append(f"   after repair: {f['not_current']} sources without a whole current copy; verify exit "
                     f"{f['verify_code']}, {f['verify_reported']} reported; copies written under the mount "
                     f"point {f['copies written under the mount point']}")
    failed = [p for p in result["points"] if not p[1]]
    lines += [f"   FAIL {text}" + (f": {detail}" if detail else "") for text, _, detail in failed]
    lines.append(f"   {len(result['points']) - len(failed)} of {len(result['points'])} points hold")
    return "\n".join(lines)
