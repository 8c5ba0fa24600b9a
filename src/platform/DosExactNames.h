#pragma once
// Disks that do not keep every name as given: those that do not tell names apart by letter
// case (FAT, exFAT, folders that fold case) and those that drop or refuse some names (FAT
// drops trailing dots and spaces). A copy committed to such a disk lands on exactly the name
// it was given, or not at all.

#include "platform/DosFolder.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

// What a destination volume does with names, as a probe found it.
struct DosNameRules {
    bool FoldsCase = false;   // Case.txt and case.txt are one entry there
    bool AltersNames = false; // a name may be kept otherwise than it was given (dot. as dot)
    bool Careful() const { return FoldsCase || AltersNames; }
};

// What each volume written to does with names, found out once per volume (device) for the
// life of the object (a run), and apart for its folders that fold case on their own (ext4's
// chattr +F), by a probe in the first of its folders asked about: a probe
// entry is made, looked up in another case, renamed to a name with a trailing dot, listed and
// removed. A volume where no probe can be made counts as careful. Copies on several threads
// share it; the commits to careful volumes run one at a time, under CommitLock.
//
// So that a commit costs no listing of its folder, the names of each careful folder that the
// run commits into are read once, by one listing, and kept as the run's own commits change
// them (Look, Landed, Forget: within the layer, under CommitLock only). A commit trusts them
// only when the disk's own look-up of the name agrees; anything else drops them, and the next
// commit there reads the folder again.
class DosVolumeNames {
public:
    DosNameRules RulesOf(const DosFolder& folder);
    std::mutex& CommitLock() { return Commits; }

    // What the kept names of `folder` say of the host name `given`: Held when exactly that
    // name is there and no other that the disk could take for it, Absent when there is none
    // of either, Unknown when another name is there that the disk could take for it, when a
    // disk that alters names could keep this one otherwise, or when the folder cannot be read.
    enum class Indexed { Unknown, Absent, Held };
    Indexed Look(const DosFolder& folder, const QByteArray& given, const DosNameRules& rules);
    // Whether an entry of inode `ino` under exactly `given` is what the kept names expect
    // (the names read by a listing have no inode: any is taken, then kept).
    bool SameEntry(const DosFolder& folder, const QByteArray& given, quint64 ino) const;
    // The commit of `given` landed exactly, as the entry of inode `ino`.
    void Landed(const DosFolder& folder, const QByteArray& given, quint64 ino);
    // The kept names of `folder` may be wrong: read again at its next commit.
    void Forget(const DosFolder& folder);

private:
    struct FolderNames {
        QHash<QString, QList<QByteArray>> ByCompared; // as the disk compares names
        QHash<QByteArray, quint64> Inodes;            // names the run committed, 0 unknown
    };
    FolderNames* NamesOf(const DosFolder& folder);

    std::mutex Lock;
    QHash<QPair<quint64, bool>, DosNameRules> Known; // by device, and the folder's case flag
    std::mutex Commits;
    QHash<QPair<quint64, quint64>, FolderNames> Folders; // under Commits
};

// How a copy is committed to a careful volume (see DosFile::CommitIn).
struct DosExactCommit {
    DosVolumeNames* Volume = nullptr;
    DosNameRules Rules;
    // Asked about an entry the volume holds under another host name that it takes for the
    // copy's (another case, or the name less trailing dots and spaces): true when that name
    // belongs to another source entry, whose copy then stays as it is.
    std::function<bool(const QByteArray& held)> HeldForOther;
};

// Whether the listing of a held folder has an entry of exactly the host name `name` (bytes
// compared, whatever the disk takes for the same name). False (errno) when it cannot be read.
bool DosListsExactly(const DosFolder& folder, const QByteArray& name, bool& holds);
// The DOS names of a held folder's entries exactly as its listing gives them (no status is
// read). False (errno) when it cannot be read.
bool DosListNames(const DosFolder& folder, QSet<QString>& names);

// ---- Within the layer

// The entry of the listing of the open folder dirFd, other than `name` itself, that a disk
// which does not keep names as given takes for `name`: its name differs only in letter case
// or by trailing dots and spaces. Empty when there is none.
QByteArray DosHeldUnderOtherName(int dirFd, const QByteArray& name);
// Before a careful commit onto `given` (a host name) whose look found an entry there: false
// (ENOTUNIQ when the names differ in case alone, else EILSEQ) when the disk holds that entry
// under another name that is another source entry's, or under a name that cannot be found.
bool DosMayTakeName(const DosFolder& folder, const QByteArray& given, const DosExactCommit& exact);
// Before a careful commit onto `given`, whose look-up found an entry of inode `ino`
// (`exists`) or none: true when the folder's kept names (DosVolumeNames) agree with it, so
// that the commit needs no listing; otherwise they are dropped.
bool DosKeptNamesAgree(const DosFolder& folder, const QByteArray& given, const DosExactCommit& exact,
                       bool exists, quint64 ino);
// After a careful commit of the copy `made` onto `given`: where the kept names agreed
// (`agreed`) and the disk's look-up of `given` finds the copy itself, it landed on exactly
// that name and the kept names take it; otherwise, as DosLandedExactly.
bool DosLandedAsKept(const DosFolder& folder, const QByteArray& given, const DosExactCommit& exact,
                     bool agreed, const DosFileId& made);
// After a careful commit onto `given`: true when the listing holds exactly `given`. A copy
// that landed under another case of it is renamed to it; one that still is not under exactly
// that name is removed, and false (EILSEQ: the disk cannot hold that name).
bool DosLandedExactly(const DosFolder& folder, const QByteArray& given);

// The folder for copies `given` (a host name) of a careful folder `parent`, just opened
// (`opened`) or not: true when the listing holds exactly that name. A folder under another
// case that is no other source folder's is renamed to its own; otherwise false (ENOTUNIQ
// when the names differ in case alone, else EILSEQ), and a folder under another name left
// empty is removed. A folder the disk refused to make (ENOENT, EINVAL) gives EILSEQ.
bool DosFolderTakesName(const DosFolder& parent, const QByteArray& given, bool opened,
                        const DosExactCommit& exact);
