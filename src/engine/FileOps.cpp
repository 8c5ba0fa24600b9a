// The file transfer primitives: sizes, attributes, directory creation and the buffered
// copy that replaces its target only once the copy is complete.
#include "engine/FileOps.h"

#include "shell/RunState.h"
#include "shell/Texts.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

qint64 FileSizeOf(const QString& path) {
    DosFind find;
    DosDirEntry entry;
    if (find.FindFirst(DosExpandPath(path), faAnyFile, entry) == DosFindStatus::Found)
        return entry.Size;
    return -1;
}

bool HasAttr(const QString& path, int mask) {
    // An unreadable attribute byte reads as all bits set, so a missing path passes the
    // directory test and the copy takes it as the folder to write into.
    const int attr = DosGetAttr(path);
    return (attr & mask) == mask;
}

void ClearArchiveBit(const QString& path) {
    DosFileStamp stamp;
    if (DosGetStamp(path, stamp))
        DosClearArchive(path, stamp);
}

void ClearArchiveBit(const QString& path, const DosFileStamp& copied) {
    DosClearArchive(path, copied);
}

void ForceDirs(const QString& path) {
    QString rest = path;
    if (rest.endsWith('\\'))
        rest.chop(1);
    // Nothing is missing when the whole path is already a folder: spares one creation
    // attempt per level for every file of a run.
    const int attr = DosGetAttr(rest.size() == 2 && rest[1] == ':' ? rest + '\\' : rest);
    if (attr >= 0 && (attr & faDirectory))
        return;
    QString text;
    if (rest.size() >= 2 && rest[1] == ':') {
        text = rest.left(2);
        rest.remove(0, 2);
    }
    if (rest.startsWith('\\'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return;
    for (const QString& name : rest.split('\\')) {
        text += '\\';
        text += name;
        DosMakeDir(text); // an existing level, or any other failure, is ignored
    }
}

QString FileNameOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf(':'));
    return path.mid(cut + 1);
}

QString DirPartOf(const QString& path) {
    return path.left(path.lastIndexOf('\\') + 1);
}

bool CopyFileTo(const QString& source, const QString& target) {
    QString targetFile = DosExpandPath(target);
    if (HasAttr(targetFile, faDirectory)) {
        if (!targetFile.endsWith('\\'))
            targetFile += '\\';
        targetFile += FileNameOf(source);
    }
    DosFileStamp copied;
    return CopyFileExact(source, targetFile, copied);
}

namespace {

// The source is unchanged when its open file and its path both still show the state
// taken before the copy, and the copy holds exactly that many bytes.
bool SourceUnchanged(const DosFile& file, const DosFolder& folder, const QString& name,
                     const DosFileStamp& before, qint64 copiedBytes) {
    DosFileStamp now;
    int permissions = 0;
    if (copiedBytes != before.Size || !DosFileInfo(file, now, permissions) || now != before)
        return false;
    return DosGetStampIn(folder, name, now) && now == before;
}

} // namespace

bool CopyFileExact(const QString& source, const QString& targetFile, DosFileStamp& copied) {
    TCopyFolders folders;
    return CopyFileExact(source, targetFile, copied, folders);
}

bool CopyFileExact(const QString& source, const QString& targetFile, DosFileStamp& copied,
                   TCopyFolders& folders) {
    QByteArray buffer(CopyBufSize, Qt::Uninitialized);
    ProcessEvents();
    DosFile in;
    QString sourceName;
    if (!folders.Source.OpenParentOf(source, sourceName) || !DosOpenSourceIn(folders.Source, sourceName, in))
        return false;
    // The state the opening found: the one the copy must still hold when it is complete.
    const DosFileStamp before = in.OpenedStamp;
    const int permissions = in.OpenedPermissions;
    ProcessEvents();
    DosFile temp;
    QString targetName;
    if (!folders.Target.OpenParentOf(targetFile, targetName) || !DosCreateTempIn(folders.Target, temp)) {
        ProcessEvents();
        return false;
    }
    qint64 copiedBytes = 0;
    for (;;) {
        const qint64 got = DosRead(in, buffer.data(), CopyBufSize);
        if (got < 0)
            break;
        if (got > 0) {
            ProcessEvents();
            if (DosWrite(temp, buffer.constData(), got) != got)
                break;
            copiedBytes += got;
        }
        if (got < CopyBufSize) {
            if (!SourceUnchanged(in, folders.Source, sourceName, before, copiedBytes))
                break;
            ProcessEvents();
            // The copy keeps the source's permission bits, always writable by its owner
            // so that the next run can replace it.
            if (!DosCommitTempIn(folders.Target, temp, targetName, permissions | 0200))
                return false;
            copied = before;
            return true;
        }
    }
    DosAbandonTemp(temp);
    return false;
}
