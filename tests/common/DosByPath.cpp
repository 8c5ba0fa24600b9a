// DOS file services by path, for tests, built on the layer's held folders.
#include "DosByPath.h"

#include "platform/DosEntry.h"
#include "platform/DosPath.h"
#include "platform/DosVolumeFlush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// What opening a DosFile again does first: let go of what it held.
void LetGo(DosFile& file) {
    file.Abandon();
    file.Close();
}

} // namespace

bool DosOpenParentOf(DosFolder& folder, const QString& path, QString& name) {
    DosParsedPath parsed;
    if (!DosParse(path, parsed) || parsed.Names.isEmpty()) {
        folder.Close();
        return false;
    }
    name = parsed.Names.takeLast();
    parsed.Trailing = true;
    const QString dosPath = DosJoin(parsed);
    if (folder.IsOpen() && dosPath == folder.DosPath)
        return true;
    return DosOpenFolder(dosPath, folder);
}

bool DosOpenSourceByPath(DosFile& file, const QString& path) {
    LetGo(file);
    DosFolder folder;
    QString name;
    return DosOpenParentOf(folder, path, name) && file.OpenSourceIn(folder, name);
}

bool DosCreateByPath(DosFile& file, const QString& path) {
    file.Reset();
    DosParsedPath parsed;
    QByteArray host;
    if (!DosParse(path, parsed) || parsed.Names.isEmpty() || !DosResolve(parsed, host))
        return false;
    struct stat st;
    if (lstat(host.constData(), &st) == 0 && (!S_ISREG(st.st_mode) || DosIsReadOnly(st)))
        return false; // a folder, a link, a device or a read-only file
    HostFd fd;
    const bool created = DosChangeFolder(DosHostParent(host), -1, DosHostName(host), {}, [&] {
        fd.Reset(open(host.constData(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
        return fd.IsOpen();
    });
    // Open without O_NONBLOCK from here on, as the layer's own files are.
    if (!created || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd.Get(), F_SETFL, 0) != 0)
        return false;
    file.Fd = std::move(fd);
    file.Path = host;
    return true;
}

bool DosCreateTempByPath(DosFile& file, const QString& targetPath) {
    LetGo(file);
    DosFolder folder;
    QString name;
    return DosOpenParentOf(folder, targetPath, name) && file.CreateTempIn(folder);
}

bool DosCommitByPath(DosFile& file, const QString& targetPath, int permissions) {
    DosFolder folder;
    QString name;
    if (!DosOpenParentOf(folder, targetPath, name)) {
        file.Abandon();
        return false;
    }
    return file.CommitIn(folder, name, permissions);
}

bool DosGetStamp(const QString& path, DosFileStamp& stamp) {
    QByteArray host;
    struct stat st;
    if (!DosStatusOf(path, host, st))
        return false;
    stamp = DosStampOf(st);
    return true;
}

void DosClearArchive(const QString& path, const DosFileStamp& copied) {
    QByteArray host;
    struct stat st;
    // Only a regular file carries the attribute; nothing is written through a link.
    if (!DosStatusOf(path, host, st) || !S_ISREG(st.st_mode) || lstat(host.constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return;
    // A file written since its copy keeps its attribute: it has not been saved as it is.
    if (!(DosStampOf(st) == copied))
        return;
    DosWriteArchiveStamp(host, copied, DosVolumeOf(st, host));
}

bool DosDeleteFile(const QString& path) {
    DosParsedPath parsed;
    QByteArray host;
    if (!DosParse(path, parsed) || parsed.Names.isEmpty() || !DosResolve(parsed, host))
        return false;
    struct stat st;
    if (lstat(host.constData(), &st) != 0 || S_ISDIR(st.st_mode) || DosIsReadOnly(st))
        return false;
    return DosChangeFolder(DosHostParent(host), -1, {}, DosHostName(host),
                           [&] { return unlink(host.constData()) == 0; });
}

bool DosFlushVolume(const QString& path) {
    DosVolumeFlush flush;
    return flush.Start(path) && flush.Wait();
}
