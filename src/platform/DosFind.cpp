// Directory searches: every entry of a folder, or one named entry.
#include "platform/DosFind.h"

#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFaultHook.h"
#include "platform/DosLinks.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"
#include "platform/HostFd.h"
#include "platform/SharedWork.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

struct DosFind::State {
    std::vector<DosDirEntry> Entries;
    size_t Next = 0;
};

namespace {

// Below this many entries a folder's status is taken on the calling thread alone; from it
// on, this many pooled threads help, never more than the machine's processors allow (a
// folder of a few dozen files already gains: 10 000 files in folders of 50 are passed
// over in about half the time with seven helpers, two thirds with three).
constexpr size_t SharedListingEntries = 16;
constexpr int ListHelpers = 7;

bool ListFaultHits() {
    DosFaultSettings* faults = DosFaultHook;
    if (faults == nullptr)
        return false;
    const int left = faults->ListFailAfter.load();
    if (left < 0)
        return false;
    if (left == 0)
        return true;
    faults->ListFailAfter.store(left - 1);
    return false;
}

// Hidden, system and directory entries are found only when the mask asks for them.
bool MaskAdmits(int attr, int mask) {
    return ((attr & (faHidden | faSysFile | faDirectory)) & ~mask) == 0;
}

// Whether listings give an entry of this status: folders, regular files and symbolic
// links (never followed, whatever they reach). Sockets, FIFOs and device nodes hold no
// data to save and are left out.
bool Listed(const struct stat& st) {
    return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

// The status listings use for an entry: its own, a link not followed; false when it
// vanished since the folder was read or is left out.
bool ListedStatus(int dirFd, const char* name, struct stat& st) {
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && Listed(st);
}

// A link's size is the length of its target text, as its status gives it.
DosDirEntry MakeEntry(const QString& name, int attr, const struct stat& st) {
    DosDirEntry e;
    e.Name = name;
    e.Attr = attr;
    e.Size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    e.Id = DosIdOf(st);
    e.Regular = S_ISREG(st.st_mode);
    e.ManyNames = e.Regular && st.st_nlink > 1;
    e.Link = S_ISLNK(st.st_mode);
    return e;
}

// The names of a folder in the order they were read, each ending with its NUL.
struct ListedNames {
    std::string Bytes;
    std::vector<size_t> Starts;

    size_t Size() const { return Starts.size(); }
    const char* Name(size_t i) const { return Bytes.data() + Starts[i]; }
    void Add(const char* name) {
        Starts.push_back(Bytes.size());
        Bytes.append(name, strlen(name) + 1);
    }
};

// What every entry of one listing is looked at with, on whichever thread takes it.
struct EntryLook {
    int DirFd = -1;
    QByteArray Path; // the folder's host path with its trailing "/"
    DosVolumeKind Volume = DosVolumeKind::Plain;
    bool ReadArchive = true;
    int Mask = faAnyFile;
};

// The entry of one name; false when it is left out (vanished since the folder was read, a
// socket, FIFO or device, kept out by the mask). `path` is the caller's
// buffer for the entry's host path.
bool LookAt(const EntryLook& look, const char* name, QByteArray& path, DosDirEntry& entry) {
    struct stat st;
    if (!ListedStatus(look.DirFd, name, st))
        return false;
    path.truncate(look.Path.size());
    path += name;
    const int attr = DosAttrOf(st, name, path, look.Volume, look.DirFd, look.ReadArchive);
    if (!MaskAdmits(attr, look.Mask))
        return false;
    entry = MakeEntry(DosNameFromHost(QByteArray(name)), attr, st);
    if (entry.Link && !DosReadLinkAt(look.DirFd, name, qint64(st.st_size), entry.LinkTarget))
        return false; // gone since its status was taken
    return true;
}

// Appends the entries of the names to `out` in the names' order. Their status is taken on
// a few threads, for folders large enough to repay the hand-off; each writes its own slot.
void LookAtAll(const EntryLook& look, const ListedNames& names, std::vector<DosDirEntry>& out,
               const std::function<void()>& eachEntry) {
    const size_t base = out.size();
    out.resize(base + names.Size());
    std::vector<char> kept(names.Size(), 0);
    const auto work = [&](size_t begin, size_t end) {
        QByteArray path = look.Path;
        for (size_t i = begin; i < end; ++i)
            kept[i] = LookAt(look, names.Name(i), path, out[base + i]) ? 1 : 0;
    };
    if (names.Size() < SharedListingEntries)
        work(0, names.Size());
    else
        ShareOut(names.Size(), DosFaultIsOn(&DosFaultSettings::ListOnOneThread) ? 0 : ListHelpers, work,
                 eachEntry);
    size_t to = base;
    for (size_t i = 0; i < names.Size(); ++i) {
        if (!kept[i])
            continue;
        if (to != base + i)
            out[to] = std::move(out[base + i]);
        ++to;
    }
    out.resize(to);
}

// Lists an open folder (the descriptor is taken over); false when it cannot be read to its
// end. `path` + a name reaches the entry, for its extended attributes. `eachEntry` (may be
// empty) runs on the calling thread after every name read, and while the entries' status is
// taken.
bool ListOpenFolder(HostFd fd, QByteArray path, int mask, bool dots, std::vector<DosDirEntry>& out,
                    const std::function<void()>& eachEntry = {}, bool readArchive = true) {
    struct stat self;
    if (fstat(fd.Get(), &self) != 0)
        return false;
    EntryLook look;
    look.Volume = DosVolumeOfFd(fd.Get());
    look.Path = std::move(path);
    look.ReadArchive = readArchive;
    look.Mask = mask;
    bool ok = true;
    int failure = 0;
    {
        HostDir dir(std::move(fd));
        if (!dir.IsOpen())
            return false;
        look.DirFd = dir.Fd();
        if (dots && MaskAdmits(faDirectory, mask)) {
            out.push_back(MakeEntry(".", faDirectory, self));
            struct stat parent;
            out.push_back(
                MakeEntry("..", faDirectory, fstatat(dir.Fd(), "..", &parent, 0) == 0 ? parent : self));
        }
        // The names first: the listing's own failure is this loop's.
        ListedNames names;
        for (;;) {
            const dirent* e = dir.Next();
            if (ListFaultHits()) {
                ok = false;
                errno = EIO; // as a folder that breaks while it is read
                break;
            }
            if (e == nullptr) {
                ok = errno == 0;
                break;
            }
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // A copy's temporary (one under way, or one a killed process left) is no entry
            // of the folder: never saved, compared or restored.
            if (name[0] == '.' && DosIsCopyTempName(QByteArray::fromRawData(name, qsizetype(strlen(name)))))
                continue;
            names.Add(name);
            if (eachEntry)
                eachEntry();
        }
        failure = errno;
        LookAtAll(look, names, out, eachEntry);
    }
    // Neither the entries' status nor closing the listing may hide why it failed.
    errno = failure;
    return ok;
}

// Lists a folder by its host path; false when it cannot be opened or read to its end.
bool ListFolder(const QByteArray& folder, int mask, std::vector<DosDirEntry>& out) {
    HostFd fd(open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    QByteArray path = folder == "/" ? QByteArray() : folder;
    path += '/';
    return ListOpenFolder(std::move(fd), path, mask, true, out);
}

// Finds one named entry. Failed when its folder cannot be reached, NoMore when the
// folder holds no such entry.
DosFindStatus FindOne(const DosParsedPath& parsed, int mask, std::vector<DosDirEntry>& out) {
    if (parsed.Names.isEmpty())
        return DosFindStatus::NoMore; // a root has no entry of its own
    QByteArray host;
    bool exists = false;
    struct stat st;
    if (!DosResolveStatus(parsed, host, exists, st))
        return DosFindStatus::Failed;
    if (!exists) {
        struct stat folder;
        const bool folderThere =
            stat(DosHostParent(host).constData(), &folder) == 0 && S_ISDIR(folder.st_mode);
        return folderThere ? DosFindStatus::NoMore : DosFindStatus::Failed;
    }
    // As in listings: a link is itself, and sockets, FIFOs and devices are left out.
    if (!Listed(st))
        return DosFindStatus::NoMore;
    const QByteArray name = DosHostName(host);
    const int attr = DosAttrOf(st, name.constData(), host, DosVolumeOf(st, host));
    if (!MaskAdmits(attr, mask))
        return DosFindStatus::NoMore;
    DosDirEntry entry = MakeEntry(DosNameFromHost(name), attr, st);
    if (entry.Link && !DosReadLinkAt(AT_FDCWD, host.constData(), qint64(st.st_size), entry.LinkTarget))
        return DosFindStatus::NoMore;
    out.push_back(std::move(entry));
    return DosFindStatus::Found;
}

} // namespace

bool DosListFolder(const DosFolder& folder, std::vector<DosDirEntry>& entries,
                   const std::function<void()>& eachEntry, bool readArchive) {
    if (!folder.IsOpen())
        return false;
    // A descriptor of its own, since the listing closes it; entries are reached through the
    // held folder, however deep it lies.
    HostFd fd(openat(folder.Fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    return ListOpenFolder(std::move(fd), DosThroughFd(folder.Fd.Get(), {}), faAnyFile, false, entries,
                          eachEntry, readArchive);
}

DosFind::~DosFind() {
    delete d;
}

DosFindStatus DosFind::FindFirst(const QString& pattern, int mask, DosDirEntry& entry) {
    delete d;
    d = new State;
    DosParsedPath parsed;
    if (!DosParse(pattern, parsed))
        return DosFindStatus::Failed;
    if (parsed.Names.isEmpty() || parsed.Names.last() != QLatin1String("*.*")) {
        const DosFindStatus status = FindOne(parsed, mask, d->Entries);
        return status == DosFindStatus::Found ? FindNext(entry) : status;
    }
    parsed.Names.removeLast();
    QByteArray folder;
    if (!DosResolve(parsed, folder) || !ListFolder(folder, mask, d->Entries)) {
        d->Entries.clear();
        return DosFindStatus::Failed;
    }
    return FindNext(entry);
}

DosFindStatus DosFind::FindNext(DosDirEntry& entry) {
    if (d == nullptr || d->Next >= d->Entries.size())
        return DosFindStatus::NoMore;
    entry = std::move(d->Entries[d->Next++]);
    return DosFindStatus::Found;
}
