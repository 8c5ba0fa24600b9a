// The drive table, DOS path parsing and the case-insensitive resolution of DOS names to
// host names.
#include "platform/DosPath.h"

#include "base/Texts.h"
#include "platform/DosNames.h"
#include "platform/HostFd.h"
#include "platform/ProgramFolder.h"

#include <QHash>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A drive or network share: the entry of the table and the folder it reaches (empty
// while the entry does not reach a folder).
struct TableEntry {
    bool Mapped = false;
    QByteArray Entry;
    QByteArray Folder;
};

struct ShareEntry {
    QString Server;
    QString Share;
    TableEntry Target;
};

std::array<TableEntry, 26> Drives;
std::vector<ShareEntry> Shares;
QString TableFolder; // the folder DosInitDrives was given

QByteArray RealFolder(const QByteArray& path) {
    char resolved[PATH_MAX];
    if (realpath(path.constData(), resolved) == nullptr)
        return {};
    struct stat st;
    if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return QByteArray(resolved);
}

// The folder of a table entry; an entry that was not ready is looked at again, so that a
// drive whose folder appears later becomes ready.
bool EntryFolder(TableEntry& entry, QByteArray& folder) {
    if (!entry.Mapped)
        return false;
    if (entry.Folder.isEmpty())
        entry.Folder = RealFolder(entry.Entry);
    folder = entry.Folder;
    return !folder.isEmpty();
}

std::vector<QByteArray> EntryNames(const QByteArray& folder) {
    std::vector<QByteArray> names;
    HostDir dir(folder);
    while (const dirent* e = dir.Next()) {
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    return names;
}

void ReadShares(const QByteArray& uncFolder) {
    for (const QByteArray& server : EntryNames(uncFolder)) {
        const QByteArray serverPath = uncFolder + "/" + server;
        for (const QByteArray& share : EntryNames(serverPath)) {
            ShareEntry s;
            s.Server = UpperAZ(DosNameFromHost(server));
            s.Share = UpperAZ(DosNameFromHost(share));
            s.Target.Mapped = true;
            s.Target.Entry = serverPath + "/" + share;
            s.Target.Folder = RealFolder(s.Target.Entry);
            Shares.push_back(s);
        }
    }
}

// ---- Folder name cache: the folded names of a few folders, for names whose exact case
// is not found. A cached folder is valid while its identity and modification time are
// those seen when it was read; the layer's own changes keep it up to date.

struct FolderNames {
    QByteArray Folder;
    dev_t Dev = 0;
    ino_t Ino = 0;
    timespec MTime{};
    bool Collisions = false; // two names fold to the same key
    QHash<QByteArray, QByteArray> ByFolded;
};

constexpr int CachedFolders = 8;
std::array<FolderNames, CachedFolders> Cache;
int NextSlot = 0;
// Copies run on several threads: each routine of the cache holds this while it reads or
// changes it. The cache only serves folded look-ups, which the copy threads never make.
std::mutex CacheLock;

bool SameState(const FolderNames& f, const struct stat& st) {
    return f.Dev == st.st_dev && f.Ino == st.st_ino && f.MTime.tv_sec == st.st_mtim.tv_sec &&
           f.MTime.tv_nsec == st.st_mtim.tv_nsec;
}

FolderNames* CachedFolder(const QByteArray& folder) {
    for (FolderNames& f : Cache)
        if (!f.Folder.isEmpty() && f.Folder == folder)
            return &f;
    return nullptr;
}

void Remember(FolderNames& f, const struct stat& st) {
    f.Dev = st.st_dev;
    f.Ino = st.st_ino;
    f.MTime = st.st_mtim;
}

// The status of a folder, through its open descriptor when there is one (no path walk).
bool FolderStatus(const QByteArray& folder, int dirFd, struct stat& st) {
    return (dirFd >= 0 ? fstat(dirFd, &st) : stat(folder.constData(), &st)) == 0;
}

} // namespace

QByteArray DosFindFoldedIn(const QByteArray& folder, const QByteArray& name, int dirFd) {
    const std::lock_guard lock(CacheLock);
    struct stat st;
    if (!FolderStatus(folder, dirFd, st) || !S_ISDIR(st.st_mode))
        return {};
    FolderNames* f = CachedFolder(folder);
    if (f == nullptr || !SameState(*f, st)) {
        if (f == nullptr) {
            f = &Cache[NextSlot];
            NextSlot = (NextSlot + 1) % CachedFolders;
        }
        f->Folder = folder;
        f->ByFolded.clear();
        f->Collisions = false;
        // The time is taken before the names are read: a change while they are read
        // gives a later time, and the next look-up reads them again.
        Remember(*f, st);
        for (const QByteArray& entry : EntryNames(folder)) {
            const QByteArray key = UpperAZ(entry);
            if (f->ByFolded.contains(key))
                f->Collisions = true;
            else
                f->ByFolded.insert(key, entry);
        }
    }
    return f->ByFolded.value(UpperAZ(name));
}

// ---- Drive table

void DosInitDrives(const QString& hostExeDir) {
    TableFolder = hostExeDir;
    QByteArray devices = hostExeDir.toUtf8();
    while (devices.endsWith('/') && devices.size() > 1)
        devices.chop(1);
    devices += "/dosdevices";
    // A table that other users could change maps nothing: they would choose where the
    // program reads and writes.
    const bool usable = CheckProgramFolder(hostExeDir).Path.isEmpty();
    for (int i = 0; i < 26; ++i) {
        TableEntry& d = Drives[i];
        const QByteArray entry = devices + "/" + char('a' + i) + ":";
        struct stat st;
        d.Mapped = usable && lstat(entry.constData(), &st) == 0;
        d.Entry = entry;
        d.Folder = d.Mapped ? RealFolder(entry) : QByteArray();
    }
    TableEntry& z = Drives['Z' - 'A'];
    if (!z.Mapped) {
        z.Mapped = true;
        z.Entry = "/";
        z.Folder = "/";
    }
    Shares.clear();
    if (usable)
        ReadShares(devices + "/unc");
    const std::lock_guard lock(CacheLock);
    for (FolderNames& f : Cache)
        f.Folder.clear();
}

void DosReadDrivesAgain() {
    if (!TableFolder.isEmpty())
        DosInitDrives(QString(TableFolder));
}

QString DosMappedDrives() {
    QString letters;
    for (int i = 0; i < 26; ++i)
        if (Drives[i].Mapped)
            letters += QChar('A' + i);
    return letters;
}

namespace {

// What a table entry names: the folder it reaches, or the target of its link.
QByteArray NamedFolder(TableEntry& entry, bool& ready) {
    QByteArray folder;
    ready = EntryFolder(entry, folder);
    if (ready)
        return folder;
    char target[PATH_MAX];
    const ssize_t length = readlink(entry.Entry.constData(), target, sizeof target - 1);
    if (length <= 0)
        return entry.Entry;
    const QByteArray named(target, int(length));
    return named.startsWith('/') ? named : DosHostParent(entry.Entry) + '/' + named;
}

} // namespace

DosDriveInfo DosDriveOf(const QString& dosPath) {
    DosDriveInfo info;
    DosParsedPath parsed;
    if (!DosParse(dosPath, parsed))
        return info;
    TableEntry* entry = nullptr;
    if (!parsed.Drive.isNull()) {
        info.Name = QString(parsed.Drive) + ':';
        entry = &Drives[parsed.Drive.unicode() - 'A'];
    } else {
        info.Name = "\\\\" + parsed.Server + '\\' + parsed.Share;
        for (ShareEntry& s : Shares)
            if (s.Server == UpperAZ(parsed.Server) && s.Share == UpperAZ(parsed.Share))
                entry = &s.Target;
    }
    if (entry == nullptr || !entry->Mapped)
        return info;
    info.Mapped = true;
    info.Folder = NamedFolder(*entry, info.Ready);
    return info;
}

QString DosFromHost(const QByteArray& hostPath) {
    QByteArray path = RealFolder(hostPath);
    if (path.isEmpty()) {
        path = hostPath;
        while (path.endsWith('/') && path.size() > 1)
            path.chop(1);
    }
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < 26; ++i) {
        QByteArray folder;
        if (!EntryFolder(Drives[i], folder))
            continue;
        const bool inside = folder == "/" || path == folder || path.startsWith(folder + "/");
        const qsizetype length = folder == "/" ? 0 : folder.size();
        if (inside && length > bestLength) {
            best = i;
            bestLength = length;
        }
    }
    if (best < 0)
        return {};
    QString rest = DosNameFromHost(path.mid(bestLength));
    while (rest.startsWith('/'))
        rest.remove(0, 1);
    rest.replace('/', '\\');
    return QString(QChar('A' + best)) + ":\\" + rest;
}

QString DosCurrentDir() {
    char cwd[PATH_MAX];
    QString dir;
    if (getcwd(cwd, sizeof cwd) != nullptr)
        dir = DosFromHost(QByteArray(cwd));
    if (dir.isEmpty()) {
        for (int i = 0; i < 26 && dir.isEmpty(); ++i) {
            QByteArray folder;
            if (EntryFolder(Drives[i], folder))
                dir = QString(QChar('A' + i)) + ":\\";
        }
    }
    if (dir.isEmpty())
        dir = "C:\\";
    if (!dir.endsWith('\\'))
        dir += '\\';
    return dir;
}

// ---- Parsing

namespace {

bool AddNames(const QString& text, DosParsedPath& parsed) {
    const QStringList parts = text.split('\\');
    for (const QString& name : parts) {
        if (name.contains('/') || name.contains(QChar(0)))
            return false;
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            if (!parsed.Names.isEmpty())
                parsed.Names.removeLast();
            continue;
        }
        parsed.Names << name;
    }
    return true;
}

bool IsAsciiLetter(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool DosParse(const QString& path, DosParsedPath& parsed) {
    parsed = DosParsedPath();
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    parsed.Trailing = path.endsWith('\\');
    if (path.startsWith("\\\\")) {
        const QStringList parts = path.mid(2).split('\\');
        if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return false;
        for (const QString& p : {parts[0], parts[1]})
            if (p.contains('/') || p == "." || p == "..")
                return false;
        parsed.Server = parts[0];
        parsed.Share = parts[1];
        return AddNames(QStringList(parts.mid(2)).join('\\'), parsed);
    }
    // The current directory is looked up only for paths that need it.
    QString rest = path;
    QChar drive;
    if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
        drive = path[0].toUpper();
        rest = path.mid(2);
    }
    if (!rest.startsWith('\\')) {
        // Relative: taken from the current directory (of the drive named, if any).
        QString base = DosCurrentDir();
        if (!drive.isNull() && !base.startsWith(drive))
            base = QString(drive) + ":\\";
        DosParsedPath from;
        if (!DosParse(base, from))
            return false;
        parsed.Drive = from.Drive;
        parsed.Server = from.Server;
        parsed.Share = from.Share;
        parsed.Names = from.Names;
    } else {
        parsed.Drive = drive.isNull() ? DosCurrentDir()[0] : drive;
    }
    if (parsed.Drive.isNull() && parsed.Server.isEmpty())
        return false;
    return AddNames(rest, parsed);
}

QString DosJoin(const DosParsedPath& parsed) {
    QString text =
        parsed.Drive.isNull() ? "\\\\" + parsed.Server + "\\" + parsed.Share : QString(parsed.Drive) + ":";
    for (const QString& name : parsed.Names)
        text += "\\" + name;
    if (parsed.Names.isEmpty() ? (!parsed.Drive.isNull() || parsed.Trailing) : parsed.Trailing)
        text += "\\";
    return text;
}

QString DosExpandPath(const QString& path) {
    DosParsedPath parsed;
    return DosParse(path, parsed) ? DosJoin(parsed) : QString();
}

// ---- Resolution

bool DosRootFolder(const DosParsedPath& parsed, QByteArray& folder) {
    bool ready = false;
    if (!parsed.Drive.isNull()) {
        ready = EntryFolder(Drives[parsed.Drive.unicode() - 'A'], folder);
    } else {
        const QString server = UpperAZ(parsed.Server);
        const QString share = UpperAZ(parsed.Share);
        for (ShareEntry& s : Shares) {
            if (s.Server == server && s.Share == share) {
                ready = EntryFolder(s.Target, folder);
                break;
            }
        }
    }
    if (!ready)
        errno = ENODEV; // a drive that is not ready, a share that cannot be reached
    return ready;
}

bool DosResolve(const DosParsedPath& parsed, QByteArray& hostPath) {
    bool exists = false;
    struct stat st;
    return DosResolveStatus(parsed, hostPath, exists, st);
}

bool DosResolveStatus(const DosParsedPath& parsed, QByteArray& hostPath, bool& exists, struct stat& st) {
    exists = false;
    QByteArray root;
    if (!DosRootFolder(parsed, root))
        return false;
    if (parsed.Names.isEmpty()) {
        hostPath = root;
        exists = lstat(root.constData(), &st) == 0;
        return true;
    }
    const QByteArray base = root == "/" ? QByteArray() : root;
    std::vector<QByteArray> names;
    names.reserve(parsed.Names.size());
    for (const QString& n : parsed.Names)
        names.push_back(DosNameToHost(n));

    // The common case: every name exists in the case given, one lstat.
    QByteArray path = base;
    for (const QByteArray& n : names)
        path += '/' + n;
    if (lstat(path.constData(), &st) == 0) {
        hostPath = path;
        exists = true;
        return true;
    }

    // Next most common: only the last name is missing in that case (a new file).
    const int fullError = errno;
    size_t first = 0;
    QByteArray current = base;
    if (names.size() == 1 || lstat(DosHostParent(path).constData(), &st) == 0) {
        current = names.size() == 1 ? base : DosHostParent(path);
        first = names.size() - 1;
    }
    for (size_t i = first; i < names.size(); ++i) {
        const QByteArray candidate = current + '/' + names[i];
        const bool last = i + 1 == names.size();
        // The whole path was looked at already: its last name needs no second lstat, unless
        // a folder above it was found in another case. The exact name always comes first.
        const bool lookedAt = last && candidate == path;
        if (!lookedAt && lstat(candidate.constData(), &st) == 0) {
            current = candidate;
            if (last)
                exists = true;
            continue;
        }
        const int error = lookedAt ? fullError : errno;
        const QByteArray actual =
            error == ENOENT ? DosFindFoldedIn(current.isEmpty() ? "/" : current, names[i]) : "";
        if (!actual.isEmpty()) {
            current += '/' + actual;
            if (last)
                exists = lstat(current.constData(), &st) == 0;
            continue;
        }
        // Not there: this name and the ones below it are kept as given.
        for (size_t j = i; j < names.size(); ++j)
            current += '/' + names[j];
        break;
    }
    hostPath = current;
    return true;
}

QString DosActualPath(const QString& path) {
    DosParsedPath parsed;
    QByteArray root, host;
    if (!DosParse(path, parsed))
        return QString();
    if (DosRootFolder(parsed, root) && DosResolve(parsed, host) && !parsed.Names.isEmpty()) {
        // The resolution keeps one host name for each DOS name, below the root's folder.
        const QList<QByteArray> names = host.mid(root == "/" ? 1 : root.size() + 1).split('/');
        if (names.size() == parsed.Names.size())
            for (qsizetype i = 0; i < names.size(); ++i)
                parsed.Names[i] = DosNameFromHost(names[i]);
    }
    return DosJoin(parsed);
}

bool DosToHost(const QString& dosPath, QByteArray& hostPath) {
    DosParsedPath parsed;
    return DosParse(dosPath, parsed) && DosResolve(parsed, hostPath);
}

DosFolderChange DosFolderWillChange(const QByteArray& folder, int dirFd) {
    const std::lock_guard lock(CacheLock);
    DosFolderChange change;
    change.Folder = folder;
    change.DirFd = dirFd;
    if (const FolderNames* f = CachedFolder(folder)) {
        struct stat st;
        change.CacheWasCurrent = FolderStatus(folder, dirFd, st) && SameState(*f, st);
    }
    return change;
}

void DosFolderChanged(const DosFolderChange& change, const QByteArray& added, const QByteArray& removed) {
    const std::lock_guard lock(CacheLock);
    FolderNames* f = CachedFolder(change.Folder);
    if (f == nullptr)
        return;
    struct stat st;
    if (!change.CacheWasCurrent || !FolderStatus(change.Folder, change.DirFd, st)) {
        f->Folder.clear();
        return;
    }
    if (!removed.isEmpty()) {
        const QByteArray key = UpperAZ(removed);
        if (f->Collisions) {
            f->Folder.clear();
            return;
        }
        if (f->ByFolded.value(key) == removed)
            f->ByFolded.remove(key);
    }
    if (!added.isEmpty()) {
        const QByteArray key = UpperAZ(added);
        if (f->ByFolded.contains(key)) {
            if (f->ByFolded.value(key) != added)
                f->Collisions = true;
        } else {
            f->ByFolded.insert(key, added);
        }
    }
    Remember(*f, st);
}

QByteArray DosHostParent(const QByteArray& hostPath) {
    const qsizetype slash = hostPath.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : hostPath.left(slash);
}

QByteArray DosHostName(const QByteArray& hostPath) {
    return hostPath.mid(hostPath.lastIndexOf('/') + 1);
}

QByteArray DosHostChild(const QByteArray& folder, const QByteArray& name) {
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

bool DosStatusOf(const QString& path, DosParsedPath& parsed, QByteArray& host, struct stat& st) {
    bool exists = false;
    if (!DosParse(path, parsed) || !DosResolveStatus(parsed, host, exists, st) || !exists)
        return false;
    return !S_ISLNK(st.st_mode) || stat(host.constData(), &st) == 0;
}

bool DosStatusOf(const QString& path, QByteArray& host, struct stat& st) {
    DosParsedPath parsed;
    return DosStatusOf(path, parsed, host, st);
}
