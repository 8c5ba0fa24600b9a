#!/bin/sh
# The first process of the user-mode Linux that checks a kernel vfat disk (disks.py boots
# it with the host's / as root). The kernel's command line hands over, as variables: the
# job of onedisk.py (realdisks_job), a folder whose lib/modules holds the kernel's own
# modules (realdisks_modules), the vfat mount options (realdisks_vfat), and the platform's
# test binary, whose FAT tests then run here too (realdisks_unit). /dev/ubda is the vfat
# image, /dev/ubdb the source's ext4 image. Everything is unmounted before power-off.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
logs=$(dirname "$realdisks_job")
{
    modprobe -d "$realdisks_modules" -a vfat ext4 loop nls_cp437 nls_iso8859-1 nls_utf8 &&
        dst=$(python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); print(j["dst"]); print(j["src"])' \
            "$realdisks_job") &&
        src=$(echo "$dst" | sed -n 2p) && dst=$(echo "$dst" | sed -n 1p) &&
        mount -t ext4 /dev/ubdb "$src" &&
        mount -t vfat -o "$realdisks_vfat" /dev/ubda "$dst" &&
        grep " $dst " /proc/mounts &&
        python3 "$(dirname "$0")/onedisk.py" --job "$realdisks_job"
    echo "pass exit $?"
    if [ -n "$realdisks_unit" ]; then
        (cd /tmp && QT_QPA_PLATFORM=offscreen "$realdisks_unit" \
            --gtest_filter='DosArchiveVolumes.*:DosLinkVolumes.*' >"$logs/uml-unit.log" 2>&1)
        echo $? >"$logs/uml-unit.code"
    fi
    umount "$dst"
    umount "$src"
    sync
} >"$logs/uml-pass.log" 2>&1
poweroff -f
