#!/usr/bin/env python3
"""One backup disk checked: a real tree saved onto it, saved again, verified and restored.

   onedisk.py --job JOB.json

The job names pelkano-run, the program folder, the source tree (drive C:, the commands'
folders below C:\\TREE), the mounted disk (drive F:, destination F:\\BACKUP) and a restore
folder on the source's disk. It runs on the host, or inside user-mode Linux for a kernel
vfat disk, and writes its findings as JSON beside the job (JOB.result.json):
  1. a first run: every file and link has a whole copy under its own name, or is listed as
     not saved with a reason; no archive mark is cleared on a source without a whole copy;
     no copy lands under a name no source has;
  2. a second run with nothing changed saves nothing and rewrites no copy;
  3. --verify reports exactly the sources without a whole copy;
  4. --restore --to an empty folder gives back every whole copy as it was saved, and the
     source's empty folders.
"""

import argparse
import json
import os
import re
import stat
import subprocess
import sys
import time
from collections import Counter

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realtree"))
import treecheck as tc  # noqa: E402

PROCEDURE = "REALDISKS"
STAMP = "user.pelkano.archive"
SUMMARY = re.compile(r"^(?:Saved files|Fichiers sauvegardés): ([\d ]+) - (.*?) - "
                     r"(?:not saved|non sauvegardés): ([\d ]+) - ", re.M)
NOT_SAVED = re.compile(r"^(?:Not saved|Non sauvegardé): (C:\\.*?): (.*)$", re.M)
VERIFY_LINE = re.compile(r"^(Missing|Different|Link with another target|Not compared|Extra): (C:\\.*?)(?:: (.*))?$",
                         re.M)
VERIFY_SUMMARY = re.compile(r"^Verified files: ([\d ]+) - .*? - differences: ([\d ]+)", re.M)
RESTORE_SUMMARY = re.compile(r"^Restored files: ([\d ]+) - .*? - already there: ([\d ]+) - "
                             r"not restored: ([\d ]+)", re.M)
NOT_RESTORED = re.compile(r"^Not restored: (.*?): (.*)$", re.M)


# The destination's own entries: the marker of whose backup it is, and the place of the
# copies that entries of another kind replaced. They are no copies of any source.
OWN_ENTRIES = (b"PELKANO.OWN", b"PELKANO.OLD")


def own_entry(rel):
    return rel.split(b"/", 1)[0] in OWN_ENTRIES


def rel_of(dos_path):
    """C:\\TREE\\a\\b as the source's relative path b'TREE/a/b'."""
    return dos_path[3:].replace("\\", "/").encode("utf-8", "surrogateescape")


def examples(paths, n=3):
    paths = sorted(paths)
    return f"{len(paths)} (e.g. {', '.join(tc.show(p) for p in paths[:n])})" if paths else ""


def marked_saved(path, st):
    """Whether a source file's archive mark is clear: its stamp records its current
    modification time and size, and a change time no later than the stamp's bound."""
    try:
        value = os.getxattr(path, STAMP, follow_symlinks=False)
    except OSError:
        return False
    if len(value) < 24:
        return False
    mtime, size, ctime_bound = (int.from_bytes(value[i:i + 8], "little", signed=True) for i in (0, 8, 16))
    return mtime == st.st_mtime_ns and size == st.st_size and st.st_ctime_ns <= ctime_bound


class Pass:
    def __init__(self, job):
        self.job = job
        self.points = []
        self.figures = {}
        j = os.path.join
        self.src = os.fsencode(job["src"])
        self.dst = j(os.fsencode(job["dst"]), b"BACKUP")
        self.roots = [j(b"TREE", r.encode()) for r in job["roots"]]
        self.log_dir = os.fsencode(job["logs"])

    def point(self, text, ok, detail=""):
        self.points.append([text, bool(ok), detail])
        print(("  ok    " if ok else "  FAIL  ") + text + (": " + detail if detail else ""), flush=True)
        return ok

    def pelkano(self, name, *args, after=()):
        command = [self.job["exe"], "--folder", self.job["prog"], *args, PROCEDURE, *after]
        started = time.monotonic()
        p = subprocess.run(command, capture_output=True, timeout=self.job.get("timeout", 3600))
        seconds = time.monotonic() - started
        out, err = p.stdout.decode("utf-8", "surrogateescape"), p.stderr.decode("utf-8", "replace")
        with open(os.path.join(self.log_dir, name.replace(" ", "").encode() + b".log"), "w",
                  errors="surrogateescape") as f:
            f.write(" ".join(command) + "\n" + out + "\n--- stderr\n" + err)
        print(f"{name}: exit {p.returncode}, {seconds:.1f} s", flush=True)
        for line in err.splitlines()[:3]:
            print("        stderr: " + line)
        return p.returncode, out, err

    def run(self, name):
        code, out, err = self.pelkano(name)
        m = SUMMARY.search(out)
        r = dict(code=code, saved=int(m.group(1).replace(" ", "")) if m else -1,
                 not_saved=int(m.group(3).replace(" ", "")) if m else -1,
                 not_saved_paths={rel_of(p): reason for p, reason in NOT_SAVED.findall(out)},
                 stderr=err.strip().splitlines()[:3])
        r["reasons"] = Counter(r["not_saved_paths"].values())
        print(f"        saved {r['saved']}, not saved {r['not_saved']}")
        for reason, n in r["reasons"].most_common():
            print(f"        {n:7d}  not saved: {reason}")
        return r

    def backup(self):
        entries, _ = tc.scan(self.dst) if os.path.isdir(self.dst) else ({}, [])
        return entries

    def whole_copies(self, src_entries, dst_entries):
        """The files and links of the commands with a whole copy under their own name."""
        whole = set()
        for rel, kind in self.wanted.items():
            got = dst_entries.get(rel)
            if got is None or kind not in ("file", "link") or tc.kind_of(got) != kind:
                continue
            src, dst = os.path.join(self.src, rel), os.path.join(self.dst, rel)
            try:
                same = (os.readlink(src) == os.readlink(dst) if kind == "link" else
                        got.st_size == src_entries[rel].st_size and tc.same_bytes(src, dst))
            except OSError:
                same = False
            if same:
                whole.add(rel)
        return whole

    def check_run(self, step, r, src_entries, dst_entries):
        whole = self.whole_copies(src_entries, dst_entries)
        items = {rel for rel, kind in self.wanted.items() if kind in ("file", "link")}
        lost = items - whole - set(r["not_saved_paths"])
        self.point(f"{step}: every file and link has a whole copy or is listed as not saved", not lost,
                   examples(lost))
        marked_bad = {rel for rel in items - whole if self.wanted[rel] == "file"
                      and marked_saved(os.path.join(self.src, rel), os.lstat(os.path.join(self.src, rel)))}
        self.point(f"{step}: no archive mark cleared on a source without a whole copy", not marked_bad,
                   examples(marked_bad))
        foreign = {rel for rel, st in dst_entries.items()
                   if tc.kind_of(st) != "folder" and rel not in self.wanted and not own_entry(rel)}
        self.point(f"{step}: no copy under a name no source has", not foreign, examples(foreign))
        return whole, items

    def verify(self, whole, items):
        code, out, _ = self.pelkano("verify", "--verify")
        lines = VERIFY_LINE.findall(out)
        reported = {rel_of(p) for kind, p, _ in lines if kind != "Extra"}
        m = VERIFY_SUMMARY.search(out)
        differences = int(m.group(2).replace(" ", "")) if m else -1
        kinds = Counter(kind for kind, _, _ in lines)
        print("        " + (", ".join(f"{n} {k}" for k, n in kinds.items()) or "no difference"))
        not_whole = items - whole
        self.point("verify: every source without a whole copy reported", not (not_whole - reported),
                   examples(not_whole - reported))
        self.point("verify: no difference reported for a whole copy", not (reported & whole),
                   examples(reported & whole))
        want = 1 if not_whole else 0
        self.point(f"verify: exit code {want}", code == want, f"exit {code}")
        return dict(code=code, differences=differences, kinds=dict(kinds))

    def restore(self, whole, src_entries):
        target = os.fsencode(self.job["restore"])
        code, out, _ = self.pelkano("restore", "--restore", after=("--to", self.job["restore"]))
        m = RESTORE_SUMMARY.search(out)
        restored = int(m.group(1).replace(" ", "")) if m else -1
        reasons = Counter(reason for _, reason in NOT_RESTORED.findall(out))
        for reason, n in reasons.most_common():
            print(f"        {n:7d}  not restored: {reason}")
        got, _ = tc.scan(target) if os.path.isdir(target) else ({}, [])
        differ, modes = set(), set()
        for rel in whole:
            st = got.get(rel)
            src = os.path.join(self.src, rel)
            kind = self.wanted[rel]
            if st is None or tc.kind_of(st) != kind:
                differ.add(rel)
            elif kind == "link":
                if os.readlink(os.path.join(target, rel)) != os.readlink(src):
                    differ.add(rel)
            elif st.st_size != src_entries[rel].st_size or not tc.same_bytes(src, os.path.join(target, rel)):
                differ.add(rel)
            elif tc.mode_fault(st.st_mode, tc.file_mode_wanted(src_entries[rel].st_mode), 0o7777):
                modes.add(rel)
        self.point(f"restore: every whole copy restored identical ({len(whole)})", not differ, examples(differ))
        foreign = {rel for rel, st in got.items() if tc.kind_of(st) != "folder" and rel not in whole}
        self.point("restore: nothing restored that was not saved whole", not foreign, examples(foreign))
        if self.job["holds_modes"]:
            self.point("restore: files restored with their modes", not modes, examples(modes))
        elif modes:
            print(f"        {len(modes)} files restored without their modes (the disk holds no Unix modes)")
        empty = {rel for rel, st in src_entries.items() if stat.S_ISDIR(st.st_mode)
                 and any(rel.startswith(r + b"/") for r in self.roots)
                 and not any(p.startswith(rel + b"/") for p in self.wanted)}
        missing = {rel for rel in empty if rel not in got or tc.kind_of(got[rel]) != "folder"}
        self.point(f"restore: the source's {len(empty)} empty folders restored", not missing, examples(missing))
        self.point("restore: exit code 0", code == 0, f"exit {code}")
        return dict(code=code, restored=restored, differ=len(differ), modes=len(modes),
                    empty_missing=len(missing), reasons=dict(reasons))

    def main(self):
        src_entries, _ = tc.scan(self.src)
        self.wanted = tc.expected_entries(src_entries, self.roots)
        items = [rel for rel, k in self.wanted.items() if k in ("file", "link")]
        self.figures["files and links"] = len(items)
        print(f"source: {len(items)} files and links below {len(self.roots)} folders", flush=True)
        time.sleep(1)  # past the clock's tick: the sources count as settled

        r1 = self.run("run 1")
        dst1 = self.backup()
        whole, items = self.check_run("run 1", r1, src_entries, dst1)
        self.figures["run 1"] = dict(code=r1["code"], saved=r1["saved"], not_saved=r1["not_saved"],
                                     whole=len(whole), reasons=dict(r1["reasons"]))

        before = tc.snapshot(dst1)
        r2 = self.run("run 2")
        dst2 = self.backup()
        self.point("run 2 (nothing changed): 0 saved", r2["saved"] == 0, f"{r2['saved']} saved")
        rewritten = {rel for rel in tc.written_since(before, dst2) & set(dst1) if not own_entry(rel)}
        self.point("run 2: no copy rewritten", not rewritten, examples(rewritten))
        whole, items = self.check_run("run 2", r2, src_entries, dst2)
        self.figures["run 2"] = dict(code=r2["code"], saved=r2["saved"], not_saved=r2["not_saved"],
                                     rewritten=len(rewritten))

        self.figures["verify"] = self.verify(whole, items)
        self.figures["restore"] = self.restore(whole, src_entries)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--job", required=True)
    a = ap.parse_args()
    with open(a.job) as f:
        job = json.load(f)
    p = Pass(job)
    try:
        p.main()
    except Exception as e:  # the findings so far are written all the same
        p.point("the pass ran to its end", False, f"{type(e).__name__}: {e}")
    with open(a.job + ".result.json", "w") as f:
        json.dump(dict(points=p.points, figures=p.figures), f, indent=1)
    return 0 if all(ok for _, ok, _ in p.points) else 1


if __name__ == "__main__":
    sys.exit(main())
