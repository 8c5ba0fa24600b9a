#pragma once
// The parameter file PELKANO.PAR: fixed-column lines, code page 1252 on disk.
//   ProcedureLine: "@" + name (40) + destination (80)
//   CommandLine:   "&" + source (80) + sub-directory flag + modified-only flag
// Any other line is foreign: kept in its place, never interpreted.

#include "base/TextList.h"
#include "platform/HostFile.h"

#include <QString>
#include <QStringList>

// The most lines the line list lstParms holds (some 26 000 procedures of ten lines): a
// file that fits takes at most 67 MB on disk and some 140 MB in memory.
constexpr qsizetype ParListCapacity = qsizetype(1) << 18;

// Reads the whole file into lstParms (all or nothing) and the procedure names into
// procNames. A missing or unreadable file gives empty lists, silently. A file of more
// lines than lstParms can take (ParListCapacity at most), or of more bytes than as many
// lines of 255 characters with their line ends, counts as unreadable: it is refused as
// soon as that shows, and read in pieces, so that it never takes more memory than the
// lines the list holds. So does a file of a program folder in other users' hands
// (CheckProgramFolder). Returns whether the file was read, missing or unreadable.
HostReadResult LoadParFile(const QString& parFileName, TextList& lstParms, QStringList& procNames);

// Writes the whole of lstParms (CR LF after every line). On failure the previous file
// stays whole, the error box "Cannot create file <path>." is shown and false returned;
// so it is, with nothing written, in a program folder in other users' hands.
// A file that existed but could not be read by LoadParFile is first kept as PELKANO.BAK.
bool SaveParFile(const QString& parFileName, const TextList& lstParms);

// Whether the procedure list holds name (blanks around and letter case a to z ignored).
bool ProcNameExists(const QString& name, const QStringList& procList);

// Splits file bytes into lines by the reading rules (CR LF, CR, LF; byte 26 ends the
// text; 255 characters at most per line).
QStringList SplitParLines(const QByteArray& bytes);

bool IsProcedureLine(const QString& line);
bool IsCommandLine(const QString& line);
// The fields, without surrounding blanks; a field beyond a short line reads as what is there.
QString ProcLineName(const QString& line);
QString ProcLineDest(const QString& line);
QString CmdLineSource(const QString& line);
QString CmdLineSubDirFlag(const QString& line);  // column 82
QString CmdLineArcOnlyFlag(const QString& line); // column 83
QString CmdLineReserved1(const QString& line);   // columns 84 to 163
QString CmdLineReserved2(const QString& line);   // columns 164 to 243

QString BuildProcedureLine(const QString& name, const QString& dest);
QString BuildCommandLine(const QString& source, const QString& subDirFlag, const QString& arcOnlyFlag);

// A directory field as paths are built from it: one trailing backslash removed, one added.
QString DirForPaths(const QString& field);

// Index of the first ProcedureLine whose name equals name exactly, or -1.
qsizetype FindProcLineExact(const TextList& lstParms, const QString& name);
// Same, both sides trimmed and upper-cased (a to z).
qsizetype FindProcLineNoCase(const TextList& lstParms, const QString& name);
