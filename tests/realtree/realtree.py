#!/usr/bin/env python3
"""Backups of copies of large real trees of this machine, checked entry by entry.

   realtree.py --exe build/en/pelkano-run [--dirs "/usr/share/man /etc ..."] [--changes N]

The trees (REALTREE_DIRS, or the default below: about 60 000 entries on Debian 12, links
of every kind, names with colons) are copied with `cp -a` into a fresh work folder, with a
few entries real trees hold besides (a socket, a FIFO, a device node, names with a colon, a
backslash or bytes that are not UTF-8, links dangling, to a folder and out of the tree, a
hard link pair, a sparse file, sticky and private folders). pelkano-run saves them with
sub-directories and only modified files:
  1. every entry is compared with its source: files byte for byte with their modes, links
     as links with the same target text, the folders that hold something saved with their
     modes, holes kept, sockets, FIFOs and devices left out, nothing extra;
  2. a second run saves nothing;
  3. after files are grown, shrunk, rewritten at the same size with their time put back,
     added and deleted, and links added and pointed elsewhere, a run saves exactly the
     changed and new ones, and the backup compares whole again (the copies of deleted
     files stay as they were);
  4. one more run saves nothing.
It prints the trees' figures, each run's time and summary, every kind of difference with
its count, and exits with 1 when any point fails. The originals are only read: as root
the program runs where every file system but the work folder is read-only, and an archive
stamp found on a file out of the tree that a link reaches fails the check and is taken off.
"""

import argparse
import os
import random
import re
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time
from collections import Counter

import treecheck as tc

DEFAULT_DIRS = ("/usr/share/man /usr/share/doc /usr/include /usr/lib/python3 /usr/lib/python3.11 "
                "/etc /usr/share/locale /usr/share/zoneinfo /usr/share/icons")
PROCEDURE = "REALTREE"
STAMP = b"user.pelkano.archive"
SUMMARY = re.compile(r"^(?:Simulation: )?(?:Saved files|Fichiers sauvegardés): ([\d ]+) - (.*?) - "
                     r"(?:not saved|non sauvegardés): ([\d ]+) - (?:time|durée): (\S+)$", re.M)
NOT_SAVED = re.compile(r"^(?:Not saved|Non sauvegardé): (.*?): ([^A-Z\\].*)$", re.M)


class Check:
    def __init__(self, log_dir):
        self.points = []
        self.log_dir = log_dir

    def point(self, text, ok, detail=""):
        """One point of the check; the detail says what was seen."""
        self.points.append((text, ok))
        print(("  ok    " if ok else "  FAIL  ") + text + (": " + detail if detail else ""), flush=True)
        return ok

    def differences(self, step, diffs):
        total = sum(len(v) for v in diffs.values())
        self.point(step + ": the backup matches its source", total == 0,
                   "" if total == 0 else f"{total} differences")
        with open(os.path.join(self.log_dir, b"differences-" + step.replace(" ", "").encode()), "w") as log:
            for kind, paths in sorted(diffs.items(), key=lambda kv: -len(kv[1])):
                examples = ", ".join(tc.show(p) for p in paths[:3])
                print(f"        {len(paths):7d}  {kind}  (e.g. {examples})")
                log.writelines(f"{kind}: {tc.show(p)}\n" for p in paths)


def write_file(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def add_real_world_entries(extras, outside, as_root):
    """The entries real trees hold that copied system folders may lack."""
    j = os.path.join
    os.makedirs(j(extras, b"sub"))
    write_file(j(extras, b"sub", b"a.txt"), b"a\n")
    write_file(j(extras, b"sub", b"b.txt"), b"b\n" * 100)
    os.makedirs(j(outside, b"inner"))
    write_file(j(outside, b"file.txt"), b"outside the tree\n")
    write_file(j(outside, b"inner", b"x.txt"), b"also outside\n")
    with socket.socket(socket.AF_UNIX) as s:
        s.bind(j(extras, b"socket"))
    os.mkfifo(j(extras, b"fifo"))
    os.makedirs(j(extras, b"only-a-fifo"))
    os.mkfifo(j(extras, b"only-a-fifo", b"fifo"))
    if as_root:
        os.mknod(j(extras, b"device"), stat.S_IFCHR | 0o600, os.makedev(1, 3))
    write_file(j(extras, b"colon:name.txt"), b"colon\n")
    write_file(j(extras, b"back\\slash.txt"), b"backslash\n")
    os.makedirs(j(extras, b"folder:with\\both"))
    write_file(j(extras, b"folder:with\\both", b"inner.txt"), b"inner\n")
    write_file(j(extras, b"latin-\xe9t\xe9.txt"), b"not UTF-8\n")
    os.symlink(b"no-such-entry", j(extras, b"dangling"))
    os.symlink(b"sub", j(extras, b"link-to-folder"))
    os.symlink(b"sub/a.txt", j(extras, b"link:with-colon"))
    os.symlink(j(outside, b"file.txt"), j(extras, b"link-out-file"))
    os.symlink(outside, j(extras, b"link-out-folder"))
    write_file(j(extras, b"hard1"), b"one inode, two names\n")
    os.link(j(extras, b"hard1"), j(extras, b"hard2"))
    with open(j(extras, b"sparse"), "wb") as f:
        f.truncate(64 << 20)
        for offset in (0, 32 << 20, (64 << 20) - 4096):
            f.seek(offset)
            f.write(os.urandom(4096))
    for name, mode in ((b"sticky", 0o1777), (b"private", 0o700), (b"group-only", 0o750), (b"read-only", 0o555)):
        os.makedirs(j(extras, name))
        write_file(j(extras, name, b"file.txt"), name + b"\n", 0o600)
        os.chmod(j(extras, name), mode)
    write_file(j(extras, b"read-only.txt"), b"read only\n", 0o444)
    write_file(j(extras, b"script.sh"), b"#!/bin/sh\n", 0o755)
    write_file(j(extras, b"empty.txt"), b"")
    os.makedirs(j(extras, b"empty-folder"))


def write_par(prog, commands):
    lines = ["@" + PROCEDURE.ljust(40) + "F:\\BACKUP".ljust(80)]
    lines += ["&" + c.ljust(80) + "1" + "1" for c in commands]
    with open(os.path.join(prog, b"PELKANO.PAR"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


# Root runs the program in a mount namespace of its own where every file system but the
# work folder is read-only: links of the copied trees lead to the originals, and nothing a
# run does through them may reach those.
GUARD = """w=$1; shift
mount --bind "$w" "$w" || exit 97
awk '{print $2}' /proc/self/mounts | while read -r m; do
    case $m in "$w" | /proc* | /sys* | /dev*) ;; *) mount -o remount,bind,ro "$m" 2>/dev/null ;; esac
done
exec "$@"
"""
GUARD_FAILED = 97


def guarded(command, work):
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", GUARD, "sh", work] + command


class Run:
    guard = None  # the work folder, when the program runs guarded

    def __init__(self, exe, prog, number, log_dir):
        started = time.monotonic()
        command = [exe, "--folder", prog, PROCEDURE]
        p = subprocess.run(guarded(command, Run.guard) if Run.guard else command, capture_output=True)
        if p.returncode == GUARD_FAILED:
            raise SystemExit("the read-only namespace could not be set up:\n" + p.stderr.decode())
        self.seconds = time.monotonic() - started
        self.code = p.returncode
        out, err = p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")
        with open(os.path.join(log_dir, b"run%d.log" % number), "w") as f:
            f.write(out + "\n--- stderr\n" + err)
        m = SUMMARY.search(out)
        self.saved = int(m.group(1).replace(" ", "")) if m else -1
        self.not_saved = int(m.group(3).replace(" ", "")) if m else -1
        self.size_text = m.group(2) if m else "?"
        self.reasons = Counter(r for _, r in NOT_SAVED.findall(out))
        self.err_lines = [line for line in err.splitlines() if line]
        print(f"run {number}: exit {self.code}, {self.saved} saved ({self.size_text}), "
              f"{self.not_saved} not saved, {self.seconds:.1f} s", flush=True)
        for reason, n in self.reasons.most_common():
            print(f"        {n:7d}  not saved: {reason}")
        for line in self.err_lines[:5]:
            print("        stderr: " + line)


def pick_changes(entries, roots, n, rng):
    """Which entries change, and how: {kind of change: [paths]}."""
    under = lambda rel: any(rel.startswith(r + b"/") for r in roots)
    files = sorted(rel for rel, st in entries.items()
                   if stat.S_ISREG(st.st_mode) and st.st_nlink == 1 and st.st_size >= 2
                   and st.st_mode & stat.S_IWUSR and under(rel))
    links = sorted(rel for rel, st in entries.items() if stat.S_ISLNK(st.st_mode) and under(rel))
    folders = sorted(rel for rel, st in entries.items()
                     if stat.S_ISDIR(st.st_mode) and st.st_mode & stat.S_IWUSR and under(rel))
    rng.shuffle(files)
    rng.shuffle(links)
    k = max(1, n // 10)
    return dict(grown=files[:n], shrunk=files[n:2 * n], rewritten=files[2 * n:3 * n],
                deleted=files[3 * n:4 * n], deleted_links=links[:k], retargeted=links[k:2 * k],
                new_in=rng.sample(folders, min(n, len(folders))))


def make_changes(src, changes, extras_rel, rng):
    """Changes the tree; returns the files and links a run must save now."""
    j = os.path.join
    must_save = set()
    for rel in changes["grown"]:
        with open(j(src, rel), "ab") as f:
            f.write(os.urandom(rng.randint(1, 5000)))
        must_save.add(rel)
    for rel in changes["shrunk"]:
        os.truncate(j(src, rel), os.lstat(j(src, rel)).st_size // 2)
        must_save.add(rel)
    for rel in changes["rewritten"]:
        # Same size, the modification time put back as `touch -r` would: only the change
        # time tells.
        st = os.lstat(j(src, rel))
        with open(j(src, rel), "r+b") as f:
            head = f.read(64)
            f.seek(0)
            f.write(bytes(b ^ 0xFF for b in head))
        os.utime(j(src, rel), ns=(st.st_atime_ns, st.st_mtime_ns))
        must_save.add(rel)
    for rel in changes["deleted"] + changes["deleted_links"]:
        os.unlink(j(src, rel))
    for rel in changes["retargeted"]:
        target = os.readlink(j(src, rel))
        os.unlink(j(src, rel))
        os.symlink(target + b".elsewhere", j(src, rel))
        must_save.add(rel)
    for i, folder in enumerate(changes["new_in"]):
        rel = j(folder, b"realtree-new-%d.txt" % i)
        write_file(j(src, rel), os.urandom(rng.randint(0, 20000)))
        must_save.add(rel)
    new_folder = j(extras_rel, b"new-folder", b"inner")
    os.makedirs(j(src, new_folder))
    for i in range(3):
        write_file(j(src, new_folder, b"%d.txt" % i), b"new %d\n" % i)
        must_save.add(j(new_folder, b"%d.txt" % i))
    os.symlink(b"sub/b.txt", j(src, extras_rel, b"new-link"))
    must_save.add(j(extras_rel, b"new-link"))
    # One of two names of a file grows: both names are saved again.
    with open(j(src, extras_rel, b"hard1"), "ab") as f:
        f.write(b"grown through its first name\n")
    must_save |= {j(extras_rel, b"hard1"), j(extras_rel, b"hard2")}
    return must_save


def stamped_outside(src_root, entries):
    """The files out of the source tree that its links reach, and those of them that carry
    an archive stamp."""
    inside = os.path.realpath(src_root) + b"/"
    reached = set()
    for rel, st in entries.items():
        if stat.S_ISLNK(st.st_mode):
            target = os.path.realpath(os.path.join(src_root, rel))
            if not target.startswith(inside) and os.path.isfile(target):
                reached.add(target)
    stamped = set()
    for target in reached:
        try:
            os.getxattr(target, STAMP, follow_symlinks=False)
            stamped.add(target)
        except OSError:
            pass
    return reached, stamped


def check_outside_untouched(check, step, reached, stamped_before):
    """No run writes through a link: a stamp it left on a file out of the tree is a fault,
    and is taken off again so that the originals stay as they were."""
    now = set()
    for target in reached:
        try:
            os.getxattr(target, STAMP, follow_symlinks=False)
            now.add(target)
        except OSError:
            pass
    new = now - stamped_before
    for target in new:
        os.removexattr(target, STAMP, follow_symlinks=False)
    check.point(f"{step}: no archive stamp written on the {len(reached)} files out of the tree that links reach",
                not new, examples(new) + (" (taken off again)" if new else ""))


def examples(paths):
    if not paths:
        return ""
    return f"{len(paths)} (e.g. {', '.join(tc.show(p) for p in sorted(paths)[:3])})"


def unstampable(root, entries):
    """The regular files whose archive stamp the running user cannot write (files it may not
    write, as an ordinary user): they count as modified at every run, and are saved each time."""
    return {rel for rel, st in entries.items()
            if stat.S_ISREG(st.st_mode) and not os.access(os.path.join(root, rel), os.W_OK)}


def check_saves_nothing(check, run, step, before, dst_entries, always):
    check.point(f"{step}: exit code 0", run.code == 0, f"exit {run.code}")
    check.point(f"{step}: {len(always)} saved (files without a writable stamp), 0 not saved",
                run.saved == len(always) and run.not_saved == 0,
                f"{run.saved} saved, {run.not_saved} not saved")
    written = tc.written_since(before, dst_entries)
    check.point(f"{step}: no other copy rewritten", written == always,
                examples(written - always) or f"{len(always - written)} not saved again")


def remove(work):
    # Folders without their owner's write bit (read-only sources, and copies that kept it)
    # are opened up first, so that an ordinary user can remove them.
    for root, folders, _ in os.walk(work):
        for name in folders:
            path = os.path.join(root, name)
            if not os.path.islink(path):
                os.chmod(path, os.lstat(path).st_mode | 0o700)
    shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--exe", required=True, help="pelkano-run")
    ap.add_argument("--dirs", default=os.environ.get("REALTREE_DIRS", DEFAULT_DIRS))
    ap.add_argument("--changes", type=int, default=int(os.environ.get("REALTREE_CHANGES", "100")))
    ap.add_argument("--seed", type=int, default=int(os.environ.get("REALTREE_SEED", "1")))
    ap.add_argument("--keep", action="store_true", default=os.environ.get("REALTREE_KEEP") == "1")
    a = ap.parse_args()
    exe = os.path.abspath(a.exe)
    as_root = os.geteuid() == 0
    work = os.fsencode(tempfile.mkdtemp(prefix="realtree."))
    check = Check(work)
    try:
        run_check(check, exe, a, work, as_root)
    finally:
        if a.keep:
            print("work folder kept: " + tc.show(work))
        else:
            remove(work)
    failed = [t for t, ok in check.points if not ok]
    print(f"{len(check.points) - len(failed)} of {len(check.points)} points hold"
          + ("" if not failed else "; failed: " + "; ".join(failed)))
    return 1 if failed else 0


def run_check(check, exe, a, work, as_root):
    j = os.path.join
    c, f, prog, outside = j(work, b"c"), j(work, b"f"), j(work, b"prog"), j(work, b"outside")
    tree = j(c, b"TREE")
    os.makedirs(tree)
    os.makedirs(f)
    os.makedirs(j(prog, b"dosdevices"))
    os.symlink(c, j(prog, b"dosdevices", b"c:"))
    os.symlink(f, j(prog, b"dosdevices", b"f:"))

    labels = []
    print(f"copying {a.dirs} as {'root' if as_root else 'uid %d' % os.geteuid()} into {tc.show(work)}")
    for d in a.dirs.split():
        if not os.path.isdir(d):
            print("  not a folder here, left out: " + d)
            continue
        label = d.strip("/").replace("/", "_").encode()
        p = subprocess.run(["cp", "-a", "--", d, j(tree, label)], capture_output=True, text=True)
        if p.returncode != 0:
            unread = [line for line in p.stderr.splitlines() if line]
            if as_root:
                raise SystemExit(f"cp -a {d} failed:\n" + "\n".join(unread[:10]))
            print(f"  {d}: {len(unread)} entries this user cannot read were left out")
        labels.append(label)
    extras = j(tree, b"extras")
    add_real_world_entries(extras, outside, as_root)
    labels.append(b"extras")
    roots = [j(b"TREE", label) for label in labels]
    write_par(prog, ["C:\\TREE\\" + label.decode() for label in labels])

    src_entries, unlisted = tc.scan(c)
    fig = tc.figures(c, src_entries)
    print("source: " + ", ".join(f"{v} {k}" for k, v in fig.items()))
    if unlisted:
        print(f"  {len(unlisted)} folders of the source cannot be listed by this user")
    outside_before = sorted(tc.scan(outside)[0])
    reached, stamped_before = stamped_outside(c, src_entries)
    if as_root:
        works = subprocess.run(guarded(["true"], os.path.realpath(work)), capture_output=True).returncode == 0
        Run.guard = os.path.realpath(work) if works else None
        print("runs in a namespace where all but the work folder is read-only" if works else
              "WARNING: no read-only namespace here (unshare); stamps left out of the tree are taken off")

    def run(number):
        r = Run(exe, prog, number, work)
        check_outside_untouched(check, f"run {number}", reached, stamped_before)
        return r

    # Past the file system's clock tick: the entries just made count as settled.
    time.sleep(1)

    dst = j(f, b"BACKUP")

    def backup():
        entries, unlisted_dst = tc.scan(f)
        extra_top = [p for p in entries if b"/" not in p and p != b"BACKUP"]
        check.point("the destination drive holds only the destination folder", not extra_top,
                    ", ".join(tc.show(p) for p in extra_top))
        check.point("every folder of the backup can be listed", not unlisted_dst,
                    ", ".join(tc.show(p) for p in unlisted_dst[:3]))
        return {p[len(b"BACKUP/"):]: st for p, st in entries.items() if p.startswith(b"BACKUP/")}

    print("\n== 1. saving the whole tree")
    r1 = run(1)
    dst_entries = backup()
    wanted = tc.expected_entries(src_entries, roots)
    n_wanted = sum(1 for k in wanted.values() if k in ("file", "link"))
    check.point("run 1: exit code 0", r1.code == 0, f"exit {r1.code}")
    check.point("run 1: every file and link counted as saved", r1.saved == n_wanted and r1.not_saved == 0,
                f"{r1.saved} saved, {r1.not_saved} not saved, {n_wanted} files and links in the source")
    check.differences("run 1", tc.compare(c, dst, src_entries, dst_entries, roots))
    check.point("run 1: nothing made in the folder out of the tree that links reach",
                sorted(tc.scan(outside)[0]) == outside_before)

    print("\n== 2. again, nothing changed")
    before = tc.snapshot(dst_entries)
    r2 = run(2)
    dst_entries = backup()
    always = unstampable(c, src_entries)
    if always:
        print(f"  {len(always)} files the user may not write keep their archive attribute: saved at every run")
    check_saves_nothing(check, r2, "run 2", before, dst_entries, always)

    print(f"\n== 3. after changes ({a.changes} of each kind)")
    rng = random.Random(a.seed)
    changes = pick_changes(src_entries, roots[:-1], a.changes, rng)
    must_save = make_changes(c, changes, j(b"TREE", b"extras"), rng)
    for kind, paths in changes.items():
        print(f"        {len(paths):7d}  {kind}")
    leftovers = [p for p in changes["deleted"] + changes["deleted_links"] if p in dst_entries]
    src_entries, _ = tc.scan(c)
    always = unstampable(c, src_entries)
    must_save |= always
    time.sleep(1)
    before = tc.snapshot(dst_entries)
    r3 = run(3)
    dst_entries = backup()
    written = tc.written_since(before, dst_entries)
    check.point("run 3: exit code 0", r3.code == 0, f"exit {r3.code}")
    check.point("run 3: the changed and new entries counted as saved", r3.saved == len(must_save),
                f"{r3.saved} saved, {len(must_save)} changed or new")
    unsaved = must_save - written
    by_kind = Counter(next((k for k, v in changes.items() if p in v), "new or hard-linked")
                      for p in unsaved)
    check.point("run 3: every changed and new entry saved", not unsaved,
                ", ".join(f"{n} {k}" for k, n in by_kind.items()))
    extra = written - must_save
    check.point("run 3: nothing else saved", not extra, examples(extra))
    with open(j(work, b"run3-saved"), "w") as log:
        log.writelines(f"{'saved' if p in written else 'NOT SAVED'}: {tc.show(p)}\n" for p in sorted(must_save))
        log.writelines(f"saved though unchanged: {tc.show(p)}\n" for p in sorted(extra))
    check.differences("run 3", tc.compare(c, dst, src_entries, dst_entries, roots, leftovers))

    print("\n== 4. again, nothing changed")
    before = tc.snapshot(dst_entries)
    r4 = run(4)
    check_saves_nothing(check, r4, "run 4", before, backup(), always)
    print(f"\nruns: {r1.seconds:.1f} s, {r2.seconds:.1f} s, {r3.seconds:.1f} s, {r4.seconds:.1f} s")


if __name__ == "__main__":
    sys.exit(main())
