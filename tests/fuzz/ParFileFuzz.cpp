// Fuzzes the reading of the parameter file: the line rules, code page 1252, the
// fixed-column fields and a load and save of the file on disk. Besides crashes and what
// the sanitizers see, a broken property below stops the run with the input that shows it.
#include "base/Cp1252.h"
#include "base/TextList.h"
#include "store/ParFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool holds, const char* what, int line) {
    if (holds)
        return;
    std::fprintf(stderr, "ParFileFuzz.cpp:%d: property broken: %s\n", line, what);
    std::abort();
}
#define REQUIRE(condition) Require((condition), #condition, __LINE__)

constexpr qsizetype MaxLineLength = 255;

// The line rules written another way: the text ends at byte 26; CR LF, then CR, become
// LF; a line end closes a line; each line keeps its first 255 bytes.
QStringList ExpectedLines(QByteArray bytes) {
    const qsizetype end = bytes.indexOf('\x1A');
    if (end >= 0)
        bytes.truncate(end);
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    QList<QByteArray> pieces = bytes.split('\n');
    if (pieces.last().isEmpty()) // the text ended with a line end, or was empty
        pieces.removeLast();
    QStringList lines;
    for (const QByteArray& piece : pieces)
        lines.append(Cp1252ToString(piece.left(MaxLineLength)));
    return lines;
}

bool HasOuterBlank(const QString& field) {
    return field.startsWith(u' ') || field.endsWith(u' ');
}

void CheckCodePage(const QByteArray& bytes) {
    const QString text = Cp1252ToString(bytes);
    REQUIRE(text.size() == bytes.size());
    REQUIRE(IsCp1252Text(text));
    REQUIRE(StringToCp1252(text) == bytes);

    // The same bytes as UTF-16 text, as an edit box may hand it over.
    QString wide(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(wide.data(), bytes.constData(), size_t(wide.size()) * sizeof(QChar));
    const QByteArray encoded = StringToCp1252(wide);
    REQUIRE(encoded.size() <= wide.size());
    if (IsCp1252Text(wide))
        REQUIRE(Cp1252ToString(encoded) == wide);
    else
        REQUIRE(encoded.contains('?'));
}

void CheckFields(const QString& line) {
    REQUIRE(!(IsProcedureLine(line) && IsCommandLine(line)));

    const QString name = ProcLineName(line);
    const QString dest = ProcLineDest(line);
    REQUIRE(name.size() <= 40 && dest.size() <= 80);
    REQUIRE(!HasOuterBlank(name) && !HasOuterBlank(dest));
    const QString procLine = BuildProcedureLine(name, dest);
    REQUIRE(procLine.size() == 121 && IsProcedureLine(procLine));
    REQUIRE(ProcLineName(procLine) == name && ProcLineDest(procLine) == dest);

    const QString source = CmdLineSource(line);
    const QString subDirs = CmdLineSubDirFlag(line);
    const QString arcOnly = CmdLineArcOnlyFlag(line);
    REQUIRE(source.size() <= 80 && subDirs.size() <= 1 && arcOnly.size() <= 1);
    REQUIRE(CmdLineReserved1(line).size() <= 80 && CmdLineReserved2(line).size() <= 80);
    REQUIRE(!HasOuterBlank(source));
    const QString cmdLine = BuildCommandLine(source, subDirs, arcOnly);
    REQUIRE(cmdLine.size() == 83 && IsCommandLine(cmdLine));
    REQUIRE(CmdLineSource(cmdLine) == source);
    const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
    REQUIRE(CmdLineSubDirFlag(cmdLine) == (subDirs == one ? one : zero));
    REQUIRE(CmdLineArcOnlyFlag(cmdLine) == (arcOnly == one ? one : zero));

    const QString dir = DirForPaths(dest);
    REQUIRE(dir.endsWith(u'\\') && DirForPaths(dir) == dir);
}

// A folder of its own in memory when the host has one: every input is saved, with a flush.
const QString& WorkFolder() {
    static const QTemporaryDir folder(QDir("/dev/shm").exists() ? "/dev/shm/pelkano-fuzz-XXXXXX"
                                                                : QDir::tempPath() + "/pelkano-fuzz-XXXXXX");
    static const QString path = folder.path();
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        std::abort();
    }
    return path;
}

void CheckFile(const QByteArray& bytes, const QStringList& lines) {
    const QString parFileName = WorkFolder() + "/PELKANO.PAR";
    QFile file(parFileName);
    REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();

    TextList lstParms;
    QStringList procNames;
    if (!lines.isEmpty()) {
        // A list one line too small holds nothing of the file.
        TextList small(lines.size() - 1);
        LoadParFile(parFileName, small, procNames);
        REQUIRE(small.IsEmpty() && procNames.isEmpty());
    }
    LoadParFile(parFileName, lstParms, procNames);
    REQUIRE(lstParms.Strings() == lines);

    QStringList expectedNames;
    for (const QString& line : lines) {
        if (IsProcedureLine(line))
            expectedNames.append(ProcLineName(line));
    }
    REQUIRE(procNames == expectedNames);
    for (const QString& name : procNames) {
        const qsizetype exact = FindProcLineExact(lstParms, name);
        REQUIRE(exact >= 0 && IsProcedureLine(lstParms[exact]) && ProcLineName(lstParms[exact]) == name);
        const qsizetype noCase = FindProcLineNoCase(lstParms, name);
        REQUIRE(noCase >= 0 && noCase <= exact);
        REQUIRE(ProcNameExists(name, procNames));
    }

    // What was read is saved and reads back as the same lines.
    REQUIRE(SaveParFile(parFileName, lstParms));
    TextList again;
    LoadParFile(parFileName, again, procNames);
    REQUIRE(again.Strings() == lines);
    REQUIRE(procNames == expectedNames);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckCodePage(bytes);

    const QStringList lines = SplitParLines(bytes);
    REQUIRE(lines == ExpectedLines(bytes));
    for (const QString& line : lines)
        CheckFields(line);
    // The field readers on any text, short or long, not only on lines of the file.
    CheckFields(Cp1252ToString(bytes));

    CheckFile(bytes, lines);
    return 0;
}
