"""The disks of the real-disk check: images made with each file system's own tools, mounted
through its real driver (the kernel's ext4 and xfs on loop devices, exfat-fuse and ntfs-3g
on loop devices, the kernel's vfat inside user-mode Linux), and the source tree's own disk.
"""

import glob
import os
import shutil
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# How each disk is made and mounted: mkfs command (the image or loop device appended),
# whether it is mounted from a loop device, the mount command, and whether it holds Unix
# modes. vfat's options are those a desktop mounts a stick with, but "flush" (its early
# writes make each copy wait for user-mode Linux's disk: a hundred times slower).
KINDS = {
    "ext4": dict(mkfs=["mkfs.ext4", "-q", "-F"], mount=["mount", "-t", "ext4"], modes=True,
                 title="ext4 (kernel, loop device)"),
    "xfs": dict(mkfs=["mkfs.xfs", "-q", "-f"], mount=["mount", "-t", "xfs"], modes=True,
                title="xfs (kernel, loop device)"),
    "exfat": dict(mkfs=["mkfs.exfat"], mount=["mount.exfat-fuse"], modes=False,
                  title="exFAT (exfat-fuse, loop device)"),
    "ntfs": dict(mkfs=["mkfs.ntfs", "-Q", "-F", "-q"], mount=["ntfs-3g"], modes=False,
                 title="NTFS (ntfs-3g, loop device)"),
    "vfat": dict(mkfs=["mkfs.vfat", "-F", "32"], mount=None, modes=False,
                 title="vfat (kernel module in user-mode Linux)"),
}
VFAT_OPTIONS = "shortname=mixed,utf8=1,showexec"


def sh(*command, check=True, **kw):
    p = subprocess.run(list(command), capture_output=True, text=True, **kw)
    if check and p.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {p.returncode}: {(p.stderr or p.stdout).strip()[:300]}")
    return p


def make_image(path, size_mb):
    with open(path, "wb") as f:
        f.truncate(size_mb << 20)


class Disk:
    """An image of one kind, made and mounted at a folder; a loop device where it needs one."""

    def __init__(self, kind, image, mount_point, size_mb, made=False):
        self.kind, self.image, self.mount_point = kind, image, mount_point
        self.tools = KINDS[kind]
        self.device = None
        os.makedirs(mount_point, exist_ok=True)
        if not made:
            make_image(image, size_mb)
        if kind != "vfat":
            # Direct to the image: what the loop device's cache holds is not yet on the disk,
            # so a copy of the image is the disk as it would be if pulled out then.
            self.device = sh("losetup", "--direct-io=on", "--find", "--show", image).stdout.strip()
        if not made:
            sh(*self.tools["mkfs"], self.device or image)

    def pulled(self, image, mount_point):
        """The disk as it would be if pulled out now: a copy of what reached the image, as a
        disk of its own (not mounted)."""
        sh("dd", "if=" + self.image, "of=" + image, "bs=4M", "iflag=direct", "conv=sparse", "status=none")
        return Disk(self.kind, image, mount_point, 0, made=True)

    def repair(self):
        """The file system's own repair tool, as a user runs it on a disk that was pulled out."""
        tool = {"ext4": ["e2fsck", "-fy"], "xfs": ["xfs_repair", "-L"], "exfat": ["fsck.exfat", "-y"],
                "ntfs": ["ntfsfix"]}[self.kind]
        return sh(*tool, self.device, check=False).returncode

    def mount(self):
        sh(*self.tools["mount"], self.device, self.mount_point)

    def mounted(self):
        with open("/proc/self/mounts") as f:
            return any(line.split()[1] == self.mount_point for line in f)

    def unmount(self, lazy=False):
        if self.mounted():
            sh("umount", *(["-l"] if lazy else []), self.mount_point, check=False)
        # A FUSE driver's daemon writes its last blocks while it ends: wait until the loop
        # device is free before the image is mounted again.
        for _ in range(200):
            if not self.mounted():
                break
            time.sleep(0.05)

    def release(self):
        self.unmount()
        if self.device:
            sh("losetup", "-d", self.device, check=False)
            self.device = None


def uml_kernel():
    """user-mode Linux's kernel and its modules' version, or None and why not."""
    kernel = shutil.which("linux.uml") or shutil.which("linux")
    versions = sorted(glob.glob("/usr/lib/uml/modules/*"))
    if not kernel or not versions:
        return None, None, "user-mode Linux is not installed (tools/install-deps.sh realdisks)"
    if shutil.which("modprobe") is None:
        return None, None, "modprobe is missing (kmod)"
    return kernel, os.path.basename(versions[-1]), ""


def run_in_uml(kernel, version, work, vfat_image, source_image, job, unit_tests, log):
    """Boots user-mode Linux with the host's / as its root: its init (uml-init.sh) loads
    vfat and ext4 from the kernel's own modules, mounts the vfat image and the source's
    ext4 image where the job says, runs onedisk.py, and the FAT tests of the platform's
    test binary when one is given; then it unmounts both and powers off."""
    modroot = os.path.join(work, "uml-modules")
    os.makedirs(os.path.join(modroot, "lib", "modules"), exist_ok=True)
    link = os.path.join(modroot, "lib", "modules", version)
    if not os.path.islink(link):
        os.symlink(os.path.join("/usr/lib/uml/modules", version), link)
    command = [kernel, "mem=1536M", "root=/dev/root", "rootfstype=hostfs", "rw", "quiet", "con=null",
               "init=" + os.path.join(HERE, "uml-init.sh"), "ubd0=" + vfat_image, "ubd1=" + source_image,
               "realdisks_job=" + job, "realdisks_modules=" + modroot, "realdisks_vfat=" + VFAT_OPTIONS,
               "realdisks_unit=" + (unit_tests or "")]
    with open(log, "w") as f:
        p = subprocess.run(command, stdout=f, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                           timeout=3600)
    return p.returncode
