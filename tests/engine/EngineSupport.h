#pragma once
// Fixtures of the engine tests: source and destination drives in temporary folders, a run
// context over lists of the test's own, and small host-side helpers (file modes, times,
// and the second process that holds a file open for writing).

#include "CoreReset.h"
#include "HoldingProcess.h"
#include "RunSteps.h"
#include "TestSupport.h"
#include "base/TextList.h"
#include "engine/Backup.h"
#include "engine/Walk.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFaults.h"
#include "store/ParFile.h"
#include "store/Procedure.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <sys/time.h>

// A file's permission bits as the host keeps them.
inline int HostMode(const QString& hostPath) {
    struct stat st {};
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

inline void SetHostMode(const QString& hostPath, int mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(hostPath).constData(), mode), 0);
}

inline quint64 HostInode(const QString& hostPath) {
    struct stat st {};
    return ::stat(QFile::encodeName(hostPath).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Moves a file's modification time an hour back, so that any later write changes it even
// on a file system whose clock moves in coarse steps.
inline void AgeHostFile(const QString& hostPath) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimes(QFile::encodeName(hostPath).constData(), times), 0);
}

// Every entry below a host folder (hidden ones included), as paths relative to it.
inline QStringList HostTree(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

inline bool ArchiveSet(const QString& dosPath) {
    const int attr = DosGetAttr(dosPath);
    return attr >= 0 && (attr & faArchive);
}

inline QByteArray Pattern(qint64 size, char seed = 'a') {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 23);
    return bytes;
}

// Rewrites the source from a step taken inside the copy, once the copy's (hidden)
// temporary file exists (so after the source has been opened and its state taken).
// The copies are made on the run's own thread meanwhile, so that the rewrite comes inside
// the copy's own steps.
class RewriteDuringCopy {
public:
    RewriteDuringCopy(QString targetFolder, std::function<void()> rewrite)
        : OneAtATime(SetRunCopyThreads, 0), Folder(std::move(targetFolder)), Rewrite(std::move(rewrite)),
          Watch([this] {
              if (!Done && !QDir(Folder).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty()) {
                  Done = true;
                  Rewrite();
              }
          }) {}
    bool Done = false;

private:
    DosFaultScope<int> OneAtATime;
    QString Folder;
    std::function<void()> Rewrite;
    AtEveryRunStep Watch;
};

// Folders that a death test's child and its parent both see: the parent creates them and
// hands their place on through the environment, which the child inherits.
class SharedFolder {
public:
    SharedFolder() {
        const QByteArray inherited = qgetenv(Variable);
        if (!inherited.isEmpty()) {
            Path = QString::fromLocal8Bit(inherited);
            return;
        }
        Owned = std::make_unique<QTemporaryDir>();
        Path = Owned->path();
        qputenv(Variable, Path.toLocal8Bit());
    }
    ~SharedFolder() {
        if (Owned)
            qunsetenv(Variable);
    }
    QString Path;

private:
    static constexpr const char* Variable = "PELKANO_ENGINE_SHARED_FOLDER";
    std::unique_ptr<QTemporaryDir> Owned;
};

// One side of a run's entries not saved, read as a list of paths: the sources or the
// destinations.
class DiscardedPaths {
public:
    DiscardedPaths(TRunContext& ctx, QString TDiscarded::*side) : Ctx(ctx), Side(side) {}
    qsizetype Count() const { return Ctx.Discarded.size(); }
    bool IsEmpty() const { return Ctx.Discarded.isEmpty(); }
    QString operator[](qsizetype i) const { return Ctx.Discarded.at(i).*Side; }
    QStringList Strings() const {
        QStringList paths;
        for (const TDiscarded& entry : std::as_const(Ctx.Discarded))
            paths << entry.*Side;
        return paths;
    }
    // Both sides are one list: clearing or bounding one does the other.
    void Clear() { Ctx.Discarded.clear(); }
    void SetCapacity(qsizetype capacity) { Ctx.DiscardCapacity = capacity; }

private:
    TRunContext& Ctx;
    QString TDiscarded::*Side;
};

// Drives C: (sources) and F: (destinations) over fresh folders, and a run context.
class EngineTest : public ::testing::Test {
protected:
    TempDrives Drives;
    QString C = Drives.Map('C');
    QString F = Drives.Map('F');
    TRunState State;
    TextList Dir;
    TRunContext Ctx{State, Dir};
    // The run's entries not saved: their sources and their destinations.
    DiscardedPaths In{Ctx, &TDiscarded::Source};
    DiscardedPaths Out{Ctx, &TDiscarded::Destination};
    // Why each was not saved, and the command each belongs to.
    QList<TFailReason> Reasons() const {
        QList<TFailReason> reasons;
        for (const TDiscarded& entry : Ctx.Discarded)
            reasons << entry.Reason;
        return reasons;
    }

    void SetUp() override {
        State.CurDestDir = "F:\\BACKUP\\";
        DosFaultDiskFullAfter(-1);
    }
    void TearDown() override { ResetCoreState(); }

    // Maps C: and F: onto folders under root instead (a death test's shared folder).
    void MapDrivesUnder(const QString& root) {
        C = root + "/c";
        F = root + "/f";
        QDir().mkpath(C);
        QDir().mkpath(F);
        Drives.MapTo('C', C);
        Drives.MapTo('F', F);
    }

    // Writes a source file under C: (relative host path) and returns its DOS path. Its
    // time is set back, so that a later write always changes it.
    QString Source(const QString& relative, const QByteArray& bytes) {
        WriteHostFile(C + "/" + relative, bytes);
        AgeHostFile(C + "/" + relative);
        return "C:\\" + QString(relative).replace('/', '\\');
    }
    QString CHost(const QString& relative) const { return C + "/" + relative; }
    QString FHost(const QString& relative) const { return F + "/" + relative; }

    // A command line as the parameter file holds it; the walk takes CommandOfLine of it.
    static QString Command(const QString& source, bool subDirs, bool modifiedOnly) {
        return BuildCommandLine(source, subDirs ? "1" : "0", modifiedOnly ? "1" : "0");
    }

    // A whole run: the commands one after the other, as a procedure runs them.
    void RunAll(const QStringList& commands) {
        StartRun(Ctx);
        for (const QString& command : commands)
            RunCommand(Ctx, CommandOfLine(command));
    }
    // Empties both drives, for the next case of a table.
    void ClearDrives() {
        QDir(C).removeRecursively();
        QDir(F).removeRecursively();
        QDir().mkpath(C);
        QDir().mkpath(F);
    }
};
