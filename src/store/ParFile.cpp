// The parameter file PELKANO.PAR: reading, writing and the fixed-column fields of its lines.
#include "store/ParFile.h"

#include "base/Cp1252.h"
#include "base/Texts.h"
#include "platform/HostFile.h"
#include "platform/HostFileRead.h"
#include "platform/MsgBox.h"
#include "platform/ProgramFolder.h"

#include <QSet>

#include <cstring>
#include <functional>
#include <utility>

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

// Whether another user could have put the file's lines there, or could turn its
// replacement elsewhere: its folder (or the file, or the drive table beside it) belongs to
// another user or may be written by everyone.
bool InOthersHands(const QString& parFileName) {
    return !CheckProgramFolder(parFileName.left(parFileName.lastIndexOf(u'/') + 1)).Path.isEmpty();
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

// Cuts the file's bytes into lines by the reading rules, piece after piece as they are
// read; each line is handed on as soon as it ends, so that no more than one line is held.
class LineCutter {
public:
    // `line` takes each line; it returns false to refuse it, which ends the cutting.
    explicit LineCutter(std::function<bool(const QString&)> line) : Line(std::move(line)) {}

    // Cuts the next piece; false once the text has ended (a byte 26) or a line was refused.
    bool Take(QByteArrayView piece) {
        const char* data = piece.data();
        qsizetype size = piece.size();
        if (size == 0)
            return !TextEnded; // an empty file's bytes have no data pointer at all
        if (const void* end = std::memchr(data, EndOfText, size_t(size))) {
            size = static_cast<const char*>(end) - data;
            TextEnded = true;
        }
        TextBytes += size;
        for (qsizetype i = 0; i < size;) {
            // The LF of a CR LF pair that two pieces split.
            if (std::exchange(AfterCr, false) && data[i] == '\n') {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < size && data[end] != '\r' && data[end] != '\n')
                ++end;
            if (end > i) {
                Started = true;
                // Characters of a line beyond its 255th are dropped.
                Current.append(data + i, qMin(end - i, qMax<qsizetype>(MaxLineLength - Current.size(), 0)));
            }
            if (end == size)
                break;
            AfterCr = data[end] == '\r';
            if (!Emit())
                return false;
            i = end + 1;
        }
        return !TextEnded;
    }

    // Hands on a last line without a line end; false when it was refused.
    bool Finish() { return !Started || Emit(); }

    bool Refused() const { return LineRefused; }
    // The bytes of the text taken so far (a byte 26 and what follows it do not count).
    qint64 Bytes() const { return TextBytes; }

private:
    bool Emit() {
        LineRefused = !Line(Cp1252ToString(Current));
        Current.clear();
        Started = false;
        return !LineRefused;
    }

    std::function<bool(const QString&)> Line;
    QByteArray Current;
    bool Started = false; // bytes came since the last line end
    bool AfterCr = false; // the last byte was a CR: an LF right after it ends no other line
    bool TextEnded = false;
    bool LineRefused = false;
    qint64 TextBytes = 0;
};

} // namespace

QStringList SplitParLines(const QByteArray& bytes) {
    QStringList lines;
    LineCutter cutter([&lines](const QString& line) {
        lines.append(line);
        return true;
    });
    cutter.Take(bytes);
    cutter.Finish();
    return lines;
}

HostReadResult LoadParFile(const QString& parFileName, TextList& lstParms, QStringList& procNames) {
    lstParms.Clear();
    procNames.clear();
    if (InOthersHands(parFileName)) {
        UnreadFiles().insert(parFileName);
        return HostReadResult::Failed;
    }
    // The most the list holds: as many lines, each of at most 255 characters and CR LF.
    const qsizetype capacity = qMin(lstParms.GetCapacity(), ParListCapacity);
    const qint64 maxBytes = qint64(capacity) * (MaxLineLength + 2);
    LineCutter cutter([&lstParms, capacity](const QString& line) {
        return lstParms.Count() < capacity && lstParms.Add(line);
    });
    bool tooLarge = false;
    HostReadResult result =
        HostReadFileInPieces(parFileName, [&cutter, &tooLarge, maxBytes](QByteArrayView piece) {
            const bool more = cutter.Take(piece);
            tooLarge = cutter.Refused() || cutter.Bytes() > maxBytes;
            return more && !tooLarge;
        });
    if (result == HostReadResult::Read && !tooLarge && !cutter.Finish())
        tooLarge = true;
    // The rest of the file cannot be held, so nothing of it is.
    if (tooLarge)
        result = HostReadResult::Failed;
    if (result == HostReadResult::Missing) {
        UnreadFiles().remove(parFileName);
        return result;
    }
    if (result == HostReadResult::Failed) {
        lstParms.Clear();
        UnreadFiles().insert(parFileName);
        return result;
    }
    UnreadFiles().remove(parFileName);
    for (const QString& line : lstParms.Strings()) {
        if (IsProcedureLine(line))
            procNames.append(ProcLineName(line));
    }
    return result;
}

bool SaveParFile(const QString& parFileName, const TextList& lstParms) {
    if (InOthersHands(parFileName)) {
        ShowCannotCreate(parFileName);
        return false;
    }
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
