#!/usr/bin/env python3
"""Backups of a real tree of this machine onto the disks people back up to.

   realdisks.py --exe build/en/pelkano-run [--unit build/en/tests/pelkano_platform_tests]
                [--fs ext4,xfs,exfat,ntfs,vfat] [--no-faults] [--dirs "/etc ..."] [--keep]

A copy of parts of the machine (REALDISKS_DIRS: headers with names that differ only in
letter case, X11's files, the time zones, /etc and its links, a driver folder whose files
are one file of 13 names) with entries real trees hold besides (names that differ only in
case, names with trailing dots and spaces or characters FAT refuses, links, hard links,
empty folders) is saved by pelkano-run onto each kind of disk (onedisk.py says what is
checked), then the fault pass (faults.py) saves onto disks that go away, fill up or turn
read-only in the middle of a run. It prints each disk's figures and every failure, and
exits with 1 when any point fails. Needs root, loop devices and /dev/fuse.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the checkout
import disks  # noqa: E402
import faults  # noqa: E402

DEFAULT_DIRS = ("/usr/include/linux /usr/include/X11 /usr/share/X11 /usr/share/zoneinfo /etc "
                "/usr/lib/x86_64-linux-gnu/dri")
PROCEDURE = "REALDISKS"


def write_file(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def add_extras(extras):
    """What real trees hold that the copied folders may lack."""
    j = os.path.join
    for folder in ("case", "case/Docs", "case/docs", "names", "names/folder.", "links", "hard",
                   "empty", "nested/empty/deeper", "modes"):
        os.makedirs(j(extras, folder.encode()))
    for name, data in ((b"case/Case.txt", b"upper\n"), (b"case/case.txt", b"lower\n"),
                       (b"case/Makefile", b"all:\n"), (b"case/makefile", b"# the other one\n"),
                       (b"case/Docs/a.txt", b"a\n"), (b"case/docs/b.txt", b"b\n")):
        write_file(j(extras, name), data)
    for name in (b"dot.", b"dots...", b"space ", b"dot. space. ", b"colon:name", b"question?", b"star*",
                 b"angle<>", b"quote\"", b"pipe|", b"\xc3\xa9t\xc3\xa9.txt", b"\xe6\x97\xa5\xe6\x9c\xac.txt",
                 b"n" * 200 + b".txt", b"folder./inside.txt"):
        write_file(j(extras, b"names", name), b"name " + name + b"\n")
    os.symlink(b"../names/dot.", j(extras, b"links", b"to-file"))
    os.symlink(b"../case", j(extras, b"links", b"to-folder"))
    os.symlink(b"no-such-entry", j(extras, b"links", b"dangling"))
    write_file(j(extras, b"hard", b"one.txt"), os.urandom(300000))
    for name in (b"two.txt", b"three.txt"):
        os.link(j(extras, b"hard", b"one.txt"), j(extras, b"hard", name))
    write_file(j(extras, b"modes", b"private.txt"), b"private\n", 0o600)
    write_file(j(extras, b"modes", b"script.sh"), b"#!/bin/sh\n", 0o755)
    write_file(j(extras, b"modes", b"read-only.txt"), b"read only\n", 0o444)
    write_file(j(extras, b"modes", b"empty.txt"), b"")
    write_file(j(extras, b"big.bin"), os.urandom(8 << 20))


def make_master(master, dirs):
    """The tree every disk saves, in master/TREE/<label>; returns the labels."""
    tree = os.path.join(master, "TREE")
    os.makedirs(tree)
    labels = []
    for d in dirs:
        if not os.path.isdir(d):
            print("  not a folder here, left out: " + d)
            continue
        label = d.strip("/").replace("/", "_")
        subprocess.run(["cp", "-a", "--", d, os.path.join(tree, label)], check=True)
        labels.append(label)
    add_extras(os.fsencode(os.path.join(tree, "extras")))
    labels.append("extras")
    return labels


def write_program_folder(prog, c, f, labels):
    os.makedirs(os.path.join(prog, "dosdevices"))
    os.symlink(c, os.path.join(prog, "dosdevices", "c:"))
    os.symlink(f, os.path.join(prog, "dosdevices", "f:"))
    lines = ["@" + PROCEDURE.ljust(40) + "F:\\BACKUP".ljust(80)]
    lines += ["&" + ("C:\\TREE\\" + label).ljust(80) + "11" for label in labels]
    with open(os.path.join(prog, "PELKANO.PAR"), "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


class Place:
    """A pass's folders: the source's own ext4 disk (drive C:) with a fresh copy of the
    master tree, the disk under test (drive F:), the program folder and the logs."""

    def __init__(self, work, name, master, labels, source_mb=768):
        self.root = os.path.join(work, name)
        j = os.path.join
        self.c, self.f, self.prog, self.logs = j(self.root, "c"), j(self.root, "f"), j(self.root, "prog"), \
            j(self.root, "logs")
        os.makedirs(self.logs)
        self.source = disks.Disk("ext4", j(self.root, "source.img"), self.c, source_mb)
        self.source.mount()
        subprocess.run(["cp", "-a", j(master, "TREE"), j(self.c, "TREE")], check=True)
        os.makedirs(j(self.c, "RESTORE"))
        write_program_folder(self.prog, self.c, self.f, labels)

    def job(self, exe, labels, holds_modes):
        job = dict(exe=exe, prog=self.prog, src=self.c, dst=self.f, restore=os.path.join(self.c, "RESTORE"),
                   roots=labels, holds_modes=holds_modes, logs=self.logs)
        path = os.path.join(self.logs, "job.json")
        with open(path, "w") as out:
            json.dump(job, out)
        return path


def result_of(job, failure=None):
    try:
        with open(job + ".result.json") as f:
            return json.load(f)
    except OSError:
        return dict(points=[["the pass ran", False, failure or "no result written"]], figures={})


def host_pass(kind, work, master, labels, exe, dest_mb):
    place = Place(work, kind, master, labels)
    disk = disks.Disk(kind, os.path.join(place.root, "disk.img"), place.f, dest_mb)
    try:
        disk.mount()
        job = place.job(exe, labels, disks.KINDS[kind]["modes"])
        subprocess.run([sys.executable, os.path.join(disks.HERE, "onedisk.py"), "--job", job])
        return result_of(job)
    finally:
        disk.release()
        place.source.release()


def vfat_pass(work, master, labels, exe, unit, dest_mb):
    kernel, version, why = disks.uml_kernel()
    if kernel is None:
        return dict(points=[["vfat can be mounted", False, why]], figures={})
    place = Place(work, "vfat", master, labels)
    disk = disks.Disk("vfat", os.path.join(place.root, "disk.img"), place.f, dest_mb)
    job = place.job(exe, labels, False)
    place.source.release()  # user-mode Linux mounts it itself
    code = disks.run_in_uml(kernel, version, place.root, disk.image, place.source.image, job, unit,
                            os.path.join(place.logs, "uml-boot.log"))
    with open(os.path.join(place.logs, "uml-pass.log"), errors="replace") as f:
        print(f.read(), end="")
    result = result_of(job, f"user-mode Linux ended with {code}; see {place.logs}/uml-boot.log")
    if unit:
        try:
            with open(os.path.join(place.logs, "uml-unit.code")) as f:
                unit_code = int(f.read())
            with open(os.path.join(place.logs, "uml-unit.log")) as f:
                unit_log = f.read()
        except (OSError, ValueError):
            unit_code, unit_log = -1, ""
        skipped = unit_log.count("[  SKIPPED ]") > 1
        result["points"].append(["the platform's FAT tests on a kernel vfat", unit_code == 0 and not skipped,
                                 f"exit {unit_code}" + (", skipped" if skipped else "")])
        print(("  ok    " if unit_code == 0 and not skipped else "  FAIL  ")
              + "the platform's FAT tests on a kernel vfat: "
              + " ".join(line.strip() for line in unit_log.splitlines() if "PASSED" in line or "FAILED" in line))
    return result


def summary(kind, result):
    f = result["figures"]
    lines = [f"== {disks.KINDS[kind]['title'] if kind in disks.KINDS else kind}"]
    r1, r2, v, r = f.get("run 1"), f.get("run 2"), f.get("verify"), f.get("restore")
    if r1:
        lines.append(f"   run 1: exit {r1['code']}, saved {r1['saved']} of {f.get('files and links')} files and "
                     f"links, {r1['whole']} whole copies, not saved {r1['not_saved']}")
        for reason, n in sorted(r1["reasons"].items(), key=lambda kv: -kv[1]):
            lines.append(f"          {n:6d}  {reason}")
    if r2:
        lines.append(f"   run 2 (nothing changed): exit {r2['code']}, saved {r2['saved']}, not saved "
                     f"{r2['not_saved']}, copies rewritten {r2['rewritten']}")
    if v:
        lines.append(f"   verify: exit {v['code']}, differences {v['differences']} "
                     f"({', '.join(f'{n} {k}' for k, n in v['kinds'].items()) or 'none'})")
    if r:
        lines.append(f"   restore: exit {r['code']}, restored {r['restored']}, "
                     + ("identical" if r["differ"] == 0 else f"{r['differ']} differ from their source")
                     + f", modes not kept {r['modes']}, empty folders missing {r['empty_missing']}")
    failed = [p for p in result["points"] if not p[1]]
    lines += [f"   FAIL {text}" + (f": {detail}" if detail else "") for text, _, detail in failed]
    lines.append(f"   {len(result['points']) - len(failed)} of {len(result['points'])} points hold")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--exe", required=True, help="pelkano-run")
    ap.add_argument("--unit", help="the platform's test binary, whose FAT tests run on the kernel vfat")
    ap.add_argument("--fs", default=os.environ.get("REALDISKS_FS", "ext4,xfs,exfat,ntfs,vfat"))
    ap.add_argument("--no-faults", action="store_true", default=os.environ.get("REALDISKS_FAULTS") == "0")
    ap.add_argument("--dirs", default=os.environ.get("REALDISKS_DIRS", DEFAULT_DIRS))
    ap.add_argument("--disk-mb", type=int, default=int(os.environ.get("REALDISKS_DISK_MB", "1024")))
    ap.add_argument("--keep", action="store_true", default=os.environ.get("REALDISKS_KEEP") == "1")
    a = ap.parse_args()
    if os.geteuid() != 0:
        print("realdisks: needs root (loop devices, mounts)")
        return 2
    exe = os.path.abspath(a.exe)
    unit = os.path.abspath(a.unit) if a.unit and os.path.exists(a.unit) else None
    work = tempfile.mkdtemp(prefix="realdisks.")
    print(f"work folder {work}; copying {a.dirs}", flush=True)
    master = os.path.join(work, "master")
    labels = make_master(master, a.dirs.split())
    results = {}
    try:
        for kind in a.fs.split(","):
            print(f"\n===== {disks.KINDS[kind]['title']}", flush=True)
            try:
                results[kind] = (vfat_pass(work, master, labels, exe, unit, a.disk_mb) if kind == "vfat" else
                                 host_pass(kind, work, master, labels, exe, a.disk_mb))
            except Exception as e:  # the other disks are checked all the same
                results[kind] = dict(points=[["the disk could be made and mounted", False, str(e)]], figures={})
        if not a.no_faults:
            results.update(faults.fault_pass(work, master, labels, exe, Place))
    finally:
        print("\n===== figures per disk")
        for kind, result in results.items():
            print(summary(kind, result) if kind in disks.KINDS else faults.summary(kind, result))
        if a.keep:
            print("work folder kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    failed = sum(1 for r in results.values() for p in r["points"] if not p[1])
    total = sum(len(r["points"]) for r in results.values())
    print(f"\n{total - failed} of {total} points hold" + (f"; {failed} failed" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
