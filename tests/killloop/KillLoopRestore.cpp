// The kill loop's restores: the sources changed and some removed, an in-place restore that
// replaces them killed at any moment, and the check that each target is its old file or the
// whole copy and that no temporary a killed restore left is saved by the next run.
#include "KillLoop.h"

#include "engine/Restore.h"
#include "store/Procedure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace killloop {

namespace {

// What a state file says of a file that is missing.
constexpr const char* Missing = "-";

QByteArray Digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The digest of each file of the tree as it stands, or Missing.
QHash<QString, QByteArray> ReadState(const QString& stateFile) {
    QHash<QString, QByteArray> state;
    for (const QByteArray& line : ReadAll(stateFile).split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            state.insert(QString::fromUtf8(line.left(tab)), line.mid(tab + 1));
    }
    return state;
}

} // namespace

int RestorePrepare(const QString& source, const QString& stateFile, quint32 seed, int count) {
    if (TreeChange(source, seed, count) != 0)
        return 1;
    // A third as many files again are removed, one of the large ones among them, so that a
    // kill often lands inside a copy: the restore puts them back.
    const QStringList files = TreeFiles();
    QStringList large;
    for (const QString& rel : files)
        if (VersionSize(rel, 1) >= (4 << 20))
            large << rel;
    QRandomGenerator random(seed ^ 0x5EEDu);
    if (!large.isEmpty())
        QFile::remove(source + "/" + large[int(random.bounded(quint32(large.size())))]);
    for (int i = 0; i < (count + 2) / 3; ++i)
        QFile::remove(source + "/" + files[int(random.bounded(quint32(files.size())))]);
    QByteArray state;
    for (const QString& rel : files) {
        const QString path = source + "/" + rel;
        state +=
            rel.toUtf8() + '\t' + (QFile::exists(path) ? Digest(ReadAll(path)) : QByteArray(Missing)) + '\n';
    }
    QFile out(stateFile);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(state) == state.size() ? 0 : 1;
}

int Restore(const QString& source, const QString& destination) {
    QTemporaryDir exeDir;
    MapDrives(exeDir, source, destination);
    const QByteArray mark = qgetenv("KILLLOOP_MARK");
    if (!mark.isEmpty())
        AppendLine(QString::fromLocal8Bit(mark), "restore");
    TRestoreOptions options;
    options.DestDir = "F:\\";
    options.Replace = true;
    TRestore restore(options);
    restore.RestoreCommand(TCommand{"C:\\", true, false});
    const bool flushed = restore.Flush();
    std::printf("restored %lld identical %lld failures %lld\n", restore.Files, restore.Identical,
                restore.Failures);
    return restore.Failures == 0 && flushed ? 0 : 1;
}

int RestoreCheck(const QString& source, const QString& destination, const QString& stateFile) {
    const QHash<QString, QByteArray> state = ReadState(stateFile);
    int old = 0, whole = 0, temps = 0;
    for (const QString& rel : TreeFiles()) {
        const QString path = source + "/" + rel;
        const QByteArray before = state.value(rel, Missing);
        if (!QFile::exists(path)) {
            if (before != Missing)
                Problem(rel + ": removed by the restore");
            ++old;
            continue;
        }
        const QByteArray now = ReadAll(path);
        if (Digest(now) == before)
            ++old;
        else if (QFile::exists(destination + "/" + rel) && now == ReadAll(destination + "/" + rel))
            ++whole;
        else
            Problem(rel + ": neither the file the restore found nor the whole copy");
    }
    // A killed restore's temporaries stay in the sources: the destination never holds a
    // copy of one.
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileName().startsWith(".pelkano-"))
            continue;
        ++temps;
        const QString rel = QDir(source).relativeFilePath(path);
        if (QFileInfo::exists(destination + "/" + rel))
            Problem(rel + ": a restore's temporary saved by a run");
    }
    std::printf("targets old %d whole copies %d temporaries in the sources %d\n", old, whole, temps);
    return Problems == 0 ? 0 : 1;
}

} // namespace killloop
