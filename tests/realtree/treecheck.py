"""Listings of a source tree and of its backup, and their comparison entry by entry.

Paths are bytes throughout, relative to the tree's root, so that names which are not valid
UTF-8, or that hold a colon or a backslash, are compared exactly as the host holds them.
"""

import os
import stat

LINK_TO_FILE, LINK_TO_FOLDER, LINK_DANGLING = "to a file", "to a folder", "dangling"
# How far a sparse file's copy may go past its source's allocated size before its holes
# count as lost: the larger of this and a sixteenth of the file.
HOLE_SLACK = 256 * 1024


def kind_of(st):
    mode = st.st_mode
    if stat.S_ISREG(mode):
        return "file"
    if stat.S_ISLNK(mode):
        return "link"
    if stat.S_ISDIR(mode):
        return "folder"
    return "special"  # socket, FIFO, device


def scan(root):
    """Every entry below root (links not followed): {relative path: lstat}, and the
    folders that could not be listed."""
    entries, unlisted, stack = {}, [], [b""]
    while stack:
        rel = stack.pop()
        try:
            with os.scandir(os.path.join(root, rel) if rel else root) as it:
                for de in it:
                    path = os.path.join(rel, de.name) if rel else de.name
                    st = os.lstat(de.path)
                    entries[path] = st
                    if stat.S_ISDIR(st.st_mode):
                        stack.append(path)
        except OSError:
            unlisted.append(rel)
    return entries, unlisted


def link_kind(root, rel):
    try:
        st = os.stat(os.path.join(root, rel))
    except OSError:
        return LINK_DANGLING
    return LINK_TO_FOLDER if stat.S_ISDIR(st.st_mode) else LINK_TO_FILE


def figures(root, entries):
    """Counts of the tree's entries by kind, its bytes, and its unusual names."""
    f = dict(entries=len(entries), files=0, folders=0, special=0, bytes=0, hard_groups=0,
             sparse=0, colon=0, backslash=0, not_utf8=0)
    f.update({"links " + k: 0 for k in (LINK_TO_FILE, LINK_TO_FOLDER, LINK_DANGLING)})
    inodes = {}
    for rel, st in entries.items():
        kind = kind_of(st)
        if kind == "file":
            f["files"] += 1
            f["bytes"] += st.st_size
            if st.st_nlink > 1:
                inodes.setdefault(st.st_ino, 0)
                inodes[st.st_ino] += 1
            if is_sparse(st):
                f["sparse"] += 1
        elif kind == "link":
            f["links " + link_kind(root, rel)] += 1
        elif kind == "folder":
            f["folders"] += 1
        else:
            f["special"] += 1
        name = os.path.basename(rel)
        f["colon"] += b":" in name
        f["backslash"] += b"\\" in name
        try:
            name.decode("utf-8")
        except UnicodeDecodeError:
            f["not_utf8"] += 1
    f["hard_groups"] = sum(1 for n in inodes.values() if n > 1)
    return f


def is_sparse(st):
    return st.st_size > 1024 * 1024 and st.st_blocks * 512 < st.st_size // 2


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def expected_entries(src_entries, saved_roots, leftovers=()):
    """The backup expected of the source: its files, links and folders (empty ones too)
    below the commands' roots, every folder above them up to the roots' own parents, and the
    copies of deleted sources a backup keeps."""
    wanted = {}
    for rel, st in src_entries.items():
        kind = kind_of(st)
        if kind in ("file", "link", "folder") and any(rel.startswith(r + b"/") for r in saved_roots):
            wanted[rel] = kind
    for rel in leftovers:
        wanted[rel] = "left"
    for rel in list(wanted):
        parent = os.path.dirname(rel)
        while parent and parent not in wanted:
            wanted[parent] = "folder"
            parent = os.path.dirname(parent)
    return wanted


def folder_mode_wanted(src_mode):
    # The source folder's bits, sticky bit included, plus the owner's write and search bits.
    return (src_mode & 0o1777) | 0o300


def file_mode_wanted(src_mode):
    # The source's read, write and execute bits, always with the owner's write bit.
    return (src_mode & 0o777) | 0o200


def mode_fault(got, want, mask):
    got, want = got & mask, want & mask
    if got == want:
        return None
    return "looser than its source" if got & ~want else "tighter than its source"


def is_destination_own(rel):
    """The destination's own entries at its top: the owner mark and the folder of replaced
    entries, no copies."""
    return rel == b"PELKANO.OWN" or rel == b"PELKANO.OLD" or rel.startswith(b"PELKANO.OLD/")


def compare(src_root, dst_root, src_entries, dst_entries, saved_roots, leftovers=()):
    """Differences between the backup and its source: {kind of difference: [paths]}."""
    diffs = {}

    def note(kind, rel):
        diffs.setdefault(kind, []).append(rel)

    wanted = expected_entries(src_entries, saved_roots, leftovers)
    for rel, kind in sorted(wanted.items()):
        got = dst_entries.get(rel)
        src = os.path.join(src_root, rel)
        dst = os.path.join(dst_root, rel)
        if kind == "left":
            if got is None:
                note("copy of a deleted source removed", rel)
            continue
        if got is None:
            note(kind + " missing" + (" (link " + link_kind(src_root, rel) + ")" if kind == "link" else ""), rel)
            continue
        got_kind = kind_of(got)
        st = src_entries.get(rel)
        if kind == "link":
            if got_kind != "link":
                note("link " + link_kind(src_root, rel) + " saved as a " + got_kind, rel)
            elif os.readlink(dst) != os.readlink(src):
                note("link target text differs", rel)
        elif kind == "file":
            if got_kind != "file":
                note("file saved as a " + got_kind, rel)
                continue
            if got.st_size != st.st_size or not same_bytes(src, dst):
                note("file content differs", rel)
            fault = mode_fault(got.st_mode, file_mode_wanted(st.st_mode), 0o7777)
            if fault:
                note("file mode " + fault, rel)
            if is_sparse(st) and got.st_blocks * 512 > st.st_blocks * 512 + max(HOLE_SLACK, st.st_size // 16):
                note("sparse file's holes filled", rel)
        else:
            if got_kind != "folder":
                note("folder saved as a " + got_kind, rel)
                continue
            if st is not None and kind_of(st) == "folder":
                fault = mode_fault(got.st_mode, folder_mode_wanted(st.st_mode), 0o1777)
                if fault:
                    note("folder mode " + fault, rel)

    for rel, got in sorted(dst_entries.items()):
        if rel in wanted or is_destination_own(rel):
            continue
        st = src_entries.get(rel)
        parent = os.path.dirname(rel)
        through_link = False
        while parent:
            if parent in src_entries and kind_of(src_entries[parent]) == "link":
                through_link = True
                break
            parent = os.path.dirname(parent)
        if through_link:
            continue  # counted once, at the link saved as a folder
        if st is None:
            note("extra " + kind_of(got) + " without a source", rel)
        elif kind_of(st) == "special":
            note("socket, FIFO or device saved", rel)
        elif kind_of(st) == "folder":
            note("folder made for a folder with nothing to save", rel)
        else:
            note("extra " + kind_of(got), rel)
    return diffs


def snapshot(entries):
    """What tells a rewritten entry from an untouched one: inode and change time."""
    return {rel: (st.st_ino, st.st_ctime_ns, kind_of(st)) for rel, st in entries.items()}


def written_since(before, after_entries):
    """Files and links of the backup made or replaced since the snapshot."""
    written = set()
    for rel, st in after_entries.items():
        kind = kind_of(st)
        if kind == "folder":
            continue
        old = before.get(rel)
        if old is None or old[0] != st.st_ino or old[1] != st.st_ctime_ns:
            written.add(rel)
    return written


def show(rel):
    return os.fsdecode(rel).encode("utf-8", "backslashreplace").decode("utf-8")
