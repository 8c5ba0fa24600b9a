#include "platform/HostFile.h"

#include "platform/HostFd.h"
#include "platform/HostFileRead.h"
#include "platform/HostTemps.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Encoded(const QString& hostPath) {
    return QFile::encodeName(hostPath);
}

// Closes a file just written: survives a signal and reports a failed delayed write.
bool CloseFd(HostFd& fd) {
    return fd.Close() || errno == EINTR;
}

bool WriteAll(int fd, QByteArrayView data) {
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

void SyncFolder(const QByteArray& folder) {
    const HostFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        ::fsync(fd.Get());
}

// Opens a new file that did not exist (O_EXCL: never follows or reuses a name someone
// else put there).
HostFd CreateExclusive(const QByteArray& path, mode_t mode) {
    int fd;
    do
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return HostFd(fd);
}

// A new temporary file beside target: ".<name>.<pid>.<n>.tmp". A name left by an
// earlier crash is skipped, never reused.
HostFd CreateTemporaryBeside(const QByteArray& target, mode_t mode, QByteArray& temp) {
    const QByteArray folder = FolderOf(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    for (int n = 0; n < 100; ++n) {
        temp = folder + "/." + name + "." + QByteArray::number(qint64(::getpid())) + "." +
               QByteArray::number(n) + ".tmp";
        HostFd fd = CreateExclusive(temp, mode);
        if (fd.IsOpen() || errno != EEXIST)
            return fd;
    }
    return HostFd();
}

// Writes data to a fresh temporary file beside target and renames it over target.
// Anything that fails removes the temporary file; target is then untouched. With
// keepMode the file gets exactly mode; otherwise mode is narrowed by the umask, as for
// any new file.
// `write` puts the contents into the open temporary file.
bool ReplaceFileWith(const QByteArray& target, mode_t mode, bool keepMode,
                     const std::function<bool(int)>& write) {
    QByteArray temp;
    HostFd fd = CreateTemporaryBeside(target, mode, temp);
    if (!fd.IsOpen())
        return false;
    // The umask must not narrow the bits kept from the previous file.
    if (keepMode)
        ::fchmod(fd.Get(), mode);
    bool ok = write(fd.Get()) && ::fsync(fd.Get()) == 0;
    ok = CloseFd(fd) && ok;
    if (ok)
        ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

bool ReplaceFile(const QByteArray& target, const QByteArray& data, mode_t mode, bool keepMode = true) {
    return ReplaceFileWith(target, mode, keepMode, [&data](int fd) { return WriteAll(fd, data); });
}

// The file a path reaches through its chain of symbolic links (a dangling link gives
// the path it points to, where the file will be created). A loop gives the path itself,
// and the write then fails on it.
QByteArray FileReachedBy(const QByteArray& path) {
    QByteArray current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char buffer[PATH_MAX + 1];
        const ssize_t n = ::readlink(current.constData(), buffer, PATH_MAX);
        if (n <= 0)
            return current;
        const QByteArray link(buffer, n);
        current = link.startsWith('/') ? link : FolderOf(current) + "/" + link;
    }
    return path;
}

// Removes the temporary files of target's that processes left when they were killed
// during a save. A file of a live process (whose save is under way) is never touched.
void RemoveDeadTemporaries(const QByteArray& target) {
    const HostFd folder(::open(FolderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen())
        return;
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    for (const QByteArray& dead : HostDeadTemps(folder.Get(), "." + name + ".", '.')) {
        struct stat st {};
        if (::fstatat(folder.Get(), dead.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(folder.Get(), dead.constData(), 0);
    }
}

} // namespace

HostReadResult HostReadFile(const QString& hostPath, QByteArray& data) {
    data.clear();
    const HostReadResult read = HostReadFileInPieces(hostPath, [&data](QByteArrayView piece) {
        data.append(piece);
        return true;
    });
    if (read != HostReadResult::Read)
        data.clear();
    return read;
}

bool HostWriteFileAtomic(const QString& hostPath, const QByteArray& data) {
    // A link is kept: the file it reaches is the one replaced, in that file's folder.
    const QByteArray path = FileReachedBy(Encoded(hostPath));
    RemoveDeadTemporaries(path);
    struct stat st {};
    const bool exists = ::stat(path.constData(), &st) == 0;
    // A device, pipe or socket at the path (or reached by a link) is never replaced: as
    // root the rename would put a regular file in place of, say, a device node.
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return false;
    if (exists && S_ISREG(st.st_mode)) {
        // A file its user may not write is not replaced (the rename would need only the
        // folder's write right).
        if (::faccessat(AT_FDCWD, path.constData(), W_OK, 0) != 0)
            return false;
        return ReplaceFile(path, data, st.st_mode & 0777);
    }
    // A new file: what the user's umask allows. Whatever else stands at the path (a
    // directory) makes the rename fail.
    return ReplaceFile(path, data, 0666, false);
}

bool HostCopyFile(const QString& fromHostPath, const QString& toHostPath) {
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(Encoded(fromHostPath).constData(), &st) == 0)
        mode = st.st_mode & 0777;
    // Copied piece by piece: the file kept may be far larger than the program would read.
    return ReplaceFileWith(Encoded(toHostPath), mode, true, [&fromHostPath](int fd) {
        bool written = true;
        const HostReadResult read = HostReadFileInPieces(fromHostPath, [&](QByteArrayView piece) {
            written = WriteAll(fd, piece);
            return written;
        });
        return read == HostReadResult::Read && written;
    });
}

bool HostFileExists(const QString& hostPath) {
    struct stat st {};
    return ::stat(Encoded(hostPath).constData(), &st) == 0;
}

QString HostFolderPath(const QString& hostPath) {
    struct stat st {};
    if (hostPath.isEmpty() || ::stat(Encoded(hostPath).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QString();
    QString path = hostPath;
    if (!path.startsWith('/')) {
        char cwd[PATH_MAX + 1];
        if (::getcwd(cwd, sizeof cwd) == nullptr)
            return QString();
        path = QFile::decodeName(cwd) + '/' + path;
    }
    return path.endsWith('/') ? path : path + '/';
}

QString HostExePath() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return QString();
    return QFile::decodeName(QByteArray(buffer, n));
}

QString HostExeDir() {
    // The path the program was started as, its folder kept as given (not resolved
    // through links): started as a link in a per-user folder, that folder is the
    // program's. Worked out once, at the first call, in the start-up folder.
    static const QString folder = [] {
        const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
        const QByteArray path = started != nullptr ? QByteArray(started) : QByteArray();
        struct stat asStarted {};
        struct stat running {};
        // Only a path that still reaches the running executable counts (not one of a
        // loader or tool that started it); otherwise the resolved executable's folder.
        const bool usable = path.contains('/') && ::stat(path.constData(), &asStarted) == 0 &&
                            ::stat("/proc/self/exe", &running) == 0 && asStarted.st_dev == running.st_dev &&
                            asStarted.st_ino == running.st_ino;
        if (!usable) {
            const QString exe = HostExePath();
            const qsizetype slash = exe.lastIndexOf('/');
            return slash < 0 ? QStringLiteral("./") : exe.left(slash + 1);
        }
        QByteArray dir = path.left(path.lastIndexOf('/') + 1);
        if (!dir.startsWith('/')) {
            // Nothing in the program changes its folder: the current one is the start's.
            char cwd[PATH_MAX + 1];
            if (::getcwd(cwd, sizeof cwd) == nullptr)
                return QStringLiteral("./");
            dir = QByteArray(cwd) + "/" + dir;
        }
        // "." names are dropped; ".." is kept, for the system to resolve as it did.
        while (dir.contains("/./"))
            dir.replace("/./", "/");
        while (dir.contains("//"))
            dir.replace("//", "/");
        return QFile::decodeName(dir);
    }();
    return folder;
}

QString HostFindProgram(const QString& name, const QStringList& folders) {
    return QStandardPaths::findExecutable(name, folders);
}
