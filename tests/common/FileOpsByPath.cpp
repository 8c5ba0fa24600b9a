// File transfers by path, for tests, through the engine's copy between held folders.
#include "FileOpsByPath.h"

#include "DosByPath.h"
#include "base/RunStep.h"
#include "base/Texts.h"
#include "engine/FileOps.h"
#include "platform/DosEntry.h"
#include "platform/DosPath.h"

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

bool CopyFileExact(const QString& source, const QString& targetFile, DosFileStamp& copied) {
    TCopyFolders folders;
    return CopyFileExact(source, targetFile, copied, folders);
}

bool CopyFileExact(const QString& source, const QString& targetFile, DosFileStamp& copied,
                   TCopyFolders& folders) {
    QString sourceName, targetName;
    if (!DosOpenParentOf(folders.Source, source, sourceName)) {
        RunStep();
        return false;
    }
    if (!DosOpenParentOf(folders.Target, targetFile, targetName)) {
        RunStep();
        return false;
    }
    TCopied result;
    if (!CopyInFolders(folders.Source, sourceName, folders.Target, targetName, DosMatch::Folded, nullptr,
                       result))
        return false;
    copied = result.Stamp;
    return true;
}
