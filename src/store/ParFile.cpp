// The parameter file PELKANO.PAR: reading, writing and the fixed-column fields of its lines.
#include "store/ParFile.h"

#include "base/Cp1252.h"
#include "base/Texts.h"
#include "platform/HostFile.h"
#include "platform/MsgBox.h"

#include <QSet>

#include <cstring>

namespace {

constexpr qsizetype MaxLineLength = 255;
constexpr qsizetype NameWidth = 40;
constexpr qsizetype DirWidth = 80;
constexpr char EndOfText = 26;

// Parameter files that existed but could not be read in full. Their contents are not in
// lstParms, so the first save keeps them as PELKANO.BAK before replacing them.
QSet<QString>& UnreadFiles() {
    static QSet<QString> files;
    return files;
}

QString BackupPathFor(const QString& parFileName) {
    const qsizetype slash = parFileName.lastIndexOf(u'/');
    return parFileName.left(slash + 1) + QStringLiteral("PELKANO.BAK");
}

void ShowCannotCreate(const QString& path) {
    // The platform's own error text, the same in both languages.
    ShowPlatformError(QStringLiteral("Cannot create file %1.").arg(path));
}

QString Field(const QString& line, qsizetype firstColumn, qsizetype width) {
    return TrimBlanks(line.mid(firstColumn - 1, width));
}

QString Flag(const QString& flag) {
    return TrimBlanks(flag) == u"1" ? QStringLiteral("1") : QStringLiteral("0");
}

// A character that would end or split a line when the file is read again is written as a
// blank, so that the file always reads back as the same lines.
QByteArray LineBytes(const QString& line) {
    QByteArray bytes = StringToCp1252(line);
    for (char& b : bytes) {
        if (b == '\r' || b == '\n' || b == EndOfText)
            b = ' ';
    }
    return bytes;
}

} // namespace

QStringList SplitParLines(const QByteArray& bytes) {
    QStringList lines;
    const char* data = bytes.constData();
    qsizetype size = bytes.size();
    if (const void* end = std::memchr(data, EndOfText, size_t(size)))
        size = static_cast<const char*>(end) - data;
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char b = data[i];
        if (b != '\r' && b != '\n')
            continue;
        lines.append(Cp1252ToString(QByteArray(data + start, qMin(i - start, MaxLineLength))));
        if (b == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size) // a last line without a line end
        lines.append(Cp1252ToString(QByteArray(data + start, qMin(size - start, MaxLineLength))));
    return lines;
}

void LoadParFile(const QString& parFileName, TextList& lstParms, QStringList& procNames) {
    lstParms.Clear();
    procNames.clear();
    QByteArray data;
    const HostReadResult result = HostReadFile(parFileName, data);
    if (result == HostReadResult::Missing) {
        UnreadFiles().remove(parFileName);
        return;
    }
    if (result == HostReadResult::Failed) {
        UnreadFiles().insert(parFileName);
        return;
    }
    const QStringList lines = SplitParLines(data);
    for (const QString& line : lines) {
        if (!lstParms.Add(line)) {
            // The list is full: the rest of the file cannot be held, so nothing of it is.
            lstParms.Clear();
            UnreadFiles().insert(parFileName);
            return;
        }
    }
    UnreadFiles().remove(parFileName);
    for (const QString& line : lines) {
        if (IsProcedureLine(line))
            procNames.append(ProcLineName(line));
    }
}

bool SaveParFile(const QString& parFileName, const TextList& lstParms) {
    if (UnreadFiles().contains(parFileName) && HostFileExists(parFileName)) {
        // A file that could not be read is kept before it is replaced; when it cannot be
        // kept (it is a directory, or the copy fails) it is not replaced either.
        if (!HostCopyFile(parFileName, BackupPathFor(parFileName))) {
            ShowCannotCreate(parFileName);
            return false;
        }
    }
    UnreadFiles().remove(parFileName);

    QByteArray data;
    for (const QString& line : lstParms.Strings()) {
        data.append(LineBytes(line));
        data.append("\r\n");
    }
    if (!HostWriteFileAtomic(parFileName, data)) {
        ShowCannotCreate(parFileName);
        return false;
    }
    return true;
}

bool ProcNameExists(const QString& name, const QStringList& procList) {
    const QString key = UpperAZ(TrimBlanks(name));
    for (const QString& entry : procList) {
        if (UpperAZ(TrimBlanks(entry)) == key)
            return true;
    }
    return false;
}

bool IsProcedureLine(const QString& line) {
    return line.startsWith(u'@');
}
bool IsCommandLine(const QString& line) {
    return line.startsWith(u'&');
}

QString ProcLineName(const QString& line) {
    return Field(line, 2, NameWidth);
}
QString ProcLineDest(const QString& line) {
    return Field(line, 2 + NameWidth, DirWidth);
}
QString CmdLineSource(const QString& line) {
    return Field(line, 2, DirWidth);
}
QString CmdLineSubDirFlag(const QString& line) {
    return Field(line, 82, 1);
}
QString CmdLineArcOnlyFlag(const QString& line) {
    return Field(line, 83, 1);
}
QString CmdLineReserved1(const QString& line) {
    return Field(line, 84, DirWidth);
}
QString CmdLineReserved2(const QString& line) {
    return Field(line, 84 + DirWidth, DirWidth);
}

QString BuildProcedureLine(const QString& name, const QString& dest) {
    return u'@' + name.leftJustified(NameWidth, u' ', true) + dest.leftJustified(DirWidth, u' ', true);
}

QString BuildCommandLine(const QString& source, const QString& subDirFlag, const QString& arcOnlyFlag) {
    return u'&' + source.leftJustified(DirWidth, u' ', true) + Flag(subDirFlag) + Flag(arcOnlyFlag);
}

QString DirForPaths(const QString& field) {
    return StripBackslash(TrimBlanks(field)) + u'\\';
}

qsizetype FindProcLineExact(const TextList& lstParms, const QString& name) {
    for (qsizetype i = 0; i < lstParms.Count(); ++i) {
        if (IsProcedureLine(lstParms[i]) && ProcLineName(lstParms[i]) == name)
            return i;
    }
    return -1;
}

qsizetype FindProcLineNoCase(const TextList& lstParms, const QString& name) {
    const QString key = UpperAZ(TrimBlanks(name));
    for (qsizetype i = 0; i < lstParms.Count(); ++i) {
        if (IsProcedureLine(lstParms[i]) && UpperAZ(ProcLineName(lstParms[i])) == key)
            return i;
    }
    return -1;
}
