#pragma once
// What the kill loop's driver shares between its parts: the tree of versioned source files,
// the drives mapped onto it, and the checks' report.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

namespace killloop {

// Reports one violation (the checks then exit with 1); Problems counts them.
extern int Problems;
void Problem(const QString& text);
void AppendLine(const QString& file, const QByteArray& line);
QByteArray ReadAll(const QString& path);
// The source tree's files by their paths below it, and the next versions of some of them.
QStringList TreeFiles();
int TreeChange(const QString& source, quint32 seed, int count);
// The size of a file's version (a few are megabytes large).
qint64 VersionSize(const QString& rel, qint64 version);
// Maps C: onto the source folder and F: onto the destination.
void MapDrives(QTemporaryDir& exeDir, const QString& source, const QString& destination);

// The restores (KillLoopRestore.cpp): the sources changed and some files removed, the
// state they were left in written to stateFile; an in-place restore of every copy,
// replacing what differs; the check of what a restore, killed or not, left.
int RestorePrepare(const QString& source, const QString& stateFile, quint32 seed, int count);
int Restore(const QString& source, const QString& destination);
int RestoreCheck(const QString& source, const QString& destination, const QString& stateFile);

} // namespace killloop
