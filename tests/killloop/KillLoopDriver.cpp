// The kill loop's driver (tests/killloop/run.sh kills it at random moments and checks
// what it left):
//   pelkano_killloop par-save <folder> [saves] saves <folder>/PELKANO.PAR again and again
//   pelkano_killloop par-check <folder> [--final] [--count-temps-only]
//   pelkano_killloop tree-make <source>
//   pelkano_killloop tree-change <source> <seed> <count>
//   pelkano_killloop backup <source> <destination> all|modified   (KILLLOOP_HOLD_FLUSHES=1:
//                                                 its flushes never reach the disk)
//   pelkano_killloop archive-set <source> <list file>
//   pelkano_killloop tree-check <source> <destination> [--final] [--still-set <list file>]
//   pelkano_killloop restore-prepare <source> <state file> <seed> <count>
//   pelkano_killloop restore <source> <destination>
//   pelkano_killloop restore-check <source> <destination> <state file>
// The saves write numbered versions of the parameter file and log "begin N" and "end N"
// around each save in <folder>/saves.log. Source files carry their own path and version in
// a header line and bytes that follow from both, so that any copy tells which version it
// holds and whether it holds all of it. The checks print what is wrong and exit with 1.
#include "KillLoop.h"

#include "base/Cp1252.h"
#include "base/RunState.h"
#include "base/TextList.h"
#include "engine/CopyPool.h"
#include "engine/Walk.h"
#include "platform/DosAttr.h"
#include "platform/DosFaults.h"
#include "platform/DosFind.h"
#include "platform/DosFolder.h"
#include "platform/DosPath.h"
#include "store/ParFile.h"
#include "store/Procedure.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace killloop {

int Problems = 0;

void Problem(const QString& text) {
    ++Problems;
    std::fprintf(stdout, "VIOLATION: %s\n", text.toLocal8Bit().constData());
}

void AppendLine(const QString& file, const QByteArray& line) {
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const QByteArray bytes = line + '\n';
    (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

bool ProcessAlive(long pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// ---- The parameter file

// Version n: a procedure line that names it, then a few hundred command lines (tens of
// kilobytes, so that a save takes a while).
TextList ParVersion(qint64 n) {
    TextList lines;
    lines.Add(BuildProcedureLine(QStringLiteral("KILLLOOP %1").arg(n), "F:\\BACKUP\\"));
    const int commands = 200 + int(n % 301);
    for (int i = 0; i < commands; ++i)
        lines.Add(
            BuildCommandLine(QStringLiteral("C:\\DIR%1\\PART%2").arg(n).arg(i), i % 2 ? "1" : "0", "1"));
    return lines;
}

QByteArray ParBytes(const TextList& lines) {
    QByteArray bytes;
    for (const QString& line : lines.Strings())
        bytes += StringToCp1252(line) + "\r\n";
    return bytes;
}

// The version a file holds whole, or -1.
qint64 ParVersionOf(const QByteArray& bytes) {
    static const QRegularExpression first(QStringLiteral("^@KILLLOOP (\\d+) "));
    const auto match = first.match(QString::fromLatin1(bytes.left(60)));
    if (!match.hasMatch())
        return -1;
    const qint64 n = match.captured(1).toLongLong();
    return ParBytes(ParVersion(n)) == bytes ? n : -1;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parameter-file temporaries beside the file, and how many belong to processes
// that have ended.
int DeadParTemps(const QString& folder, int& all) {
    static const QRegularExpression name(QStringLiteral("^\\.PELKANO\\.PAR\\.(\\d+)\\.\\d+\\.tmp$"));
    int dead = 0;
    all = 0;
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const auto match = name.match(entry);
        if (!match.hasMatch())
            continue;
        ++all;
        if (!ProcessAlive(match.captured(1).toLong()))
            ++dead;
    }
    return dead;
}

// Saves until killed, or `saves` times when that is above 0.
int ParSave(const QString& folder, int saves) {
    const QString par = folder + "/PELKANO.PAR";
    const QString log = folder + "/saves.log";
    // A folder without the file starts with version 0.
    qint64 n = QFile::exists(par) ? ParVersionOf(ReadAll(par)) : -1;
    if (n < 0 && QFile::exists(par)) {
        std::fprintf(stderr, "par-save: %s does not hold a whole version\n", par.toLocal8Bit().constData());
        return 1;
    }
    for (int done = 0; saves <= 0 || done < saves; ++done) {
        ++n;
        AppendLine(log, "begin " + QByteArray::number(n));
        if (!SaveParFile(par, ParVersion(n)))
            return 1;
        AppendLine(log, "end " + QByteArray::number(n));
    }
    return 0;
}

// Each save begins from the version before it, one save at a time: the file must be the
// version whose save began last, or the one before it while that save has not ended.
// With `checkTemps` off the temporaries are only counted.
int ParCheck(const QString& folder, bool final, bool checkTemps) {
    const QString par = folder + "/PELKANO.PAR";
    qint64 begun = -1, ended = -1;
    for (const QByteArray& line : ReadAll(folder + "/saves.log").split('\n')) {
        if (line.startsWith("begin "))
            begun = line.mid(6).toLongLong();
        else if (line.startsWith("end "))
            ended = line.mid(4).toLongLong();
    }
    const qint64 found = ParVersionOf(ReadAll(par));
    if (!QFile::exists(par)) {
        if (ended >= 0)
            Problem("PELKANO.PAR is gone after a save ended");
    } else if (found < 0)
        Problem("PELKANO.PAR is not a whole version");
    else if (found != begun && (found != begun - 1 || ended == begun))
        Problem(QStringLiteral("PELKANO.PAR holds version %1; the last save begun was %2, the last ended %3")
                    .arg(found)
                    .arg(begun)
                    .arg(ended));
    int all = 0;
    const int dead = DeadParTemps(folder, all);
    // A killed save leaves at most its own temporary; the next save removes it.
    if (checkTemps && dead > (final ? 0 : 3))
        Problem(QStringLiteral("%1 temporaries of ended saves beside PELKANO.PAR").arg(dead));
    std::fprintf(stdout, "version %lld temporaries %d (of ended saves %d)\n", found, all, dead);
    return Problems == 0 ? 0 : 1;
}

// ---- The source tree

// Folders of the tree, names that differ only in case among them.
const QStringList TreeFolders{"", "Docs", "Docs/Sub", "Docs/Sub/Deep", "Data", "DATA", "Media", "Mixed"};

quint64 Hash(const QByteArray& text) {
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    quint64 h = 0;
    for (int i = 0; i < 8; ++i)
        h = (h << 8) | quint8(digest[i]);
    return h;
}

// The size of a file's versions: most are small, a few large enough that a kill often
// lands inside their copy. Half the files keep one size through every version.
qint64 VersionSize(const QString& rel, qint64 version) {
    const quint64 h = Hash(rel.toUtf8());
    qint64 size;
    switch (h % 20) {
    case 0:
        size = (4 << 20) + qint64(h >> 40) % (4 << 20);
        break;
    case 1:
    case 2:
        size = (256 << 10) + qint64(h >> 40) % (768 << 10);
        break;
    case 3:
        size = 0;
        break;
    default:
        size = 100 + qint64(h >> 40) % (48 << 10);
    }
    if ((h >> 8) & 1)
        size += (version % 3) * 1000;
    return size;
}

QByteArray VersionHeader(const QString& rel, qint64 version) {
    return "KILLLOOP " + rel.toUtf8() + " " + QByteArray::number(version) + "\n";
}

QByteArray VersionBytes(const QString& rel, qint64 version) {
    const QByteArray header = VersionHeader(rel, version);
    const qint64 size = std::max<qint64>(VersionSize(rel, version), header.size());
    QByteArray bytes = header;
    bytes.reserve(size);
    QRandomGenerator random(quint32(Hash(header)));
    while (bytes.size() < size) {
        const quint32 word = random.generate();
        bytes.append(reinterpret_cast<const char*>(&word), qMin<qint64>(4, size - bytes.size()));
    }
    return bytes;
}

// The version a file's header names, or -1.
qint64 HeaderVersion(const QByteArray& bytes, QString& rel) {
    const qsizetype end = bytes.indexOf('\n');
    if (!bytes.startsWith("KILLLOOP ") || end < 0)
        return -1;
    const QByteArray line = bytes.mid(9, end - 9);
    const qsizetype blank = line.lastIndexOf(' ');
    bool ok = false;
    const qint64 version = line.mid(blank + 1).toLongLong(&ok);
    rel = QString::fromUtf8(line.left(blank));
    return ok && blank > 0 ? version : -1;
}

QStringList TreeFiles() {
    QStringList files;
    for (const QString& folder : TreeFolders) {
        const QString prefix = folder.isEmpty() ? QString() : folder + "/";
        for (int i = 0; i < 24; ++i)
            files << prefix + QStringLiteral("file%1.dat").arg(i);
        files << prefix + "Readme.txt" << prefix + "README.TXT";
    }
    return files;
}

bool WriteVersion(const QString& source, const QString& rel, qint64 version, bool keepTimes) {
    const QString path = source + "/" + rel;
    struct stat before {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(VersionBytes(rel, version)) < 0)
        return false;
    file.close();
    if (keepTimes && existed) {
        // A writer that puts the modification time back, as some copying tools do.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
    return true;
}

// Links of every kind, saved as links and never followed: to a file inside, to a file
// outside the tree, to a folder, to nothing, to a device, to a FIFO, to itself.
const QList<QPair<QString, QByteArray>> TreeLinks{
    {"Docs/to-file", "file1.dat"},    {"Docs/Sub/to-outside", "/etc/hostname"},
    {"Data/to-folder", "../Docs"},    {"DATA/dangling", "nothing/here"},
    {"Media/to-device", "/dev/zero"}, {"Media/to-fifo", "../fifo"},
    {"Mixed/to-itself", "to-itself"}, {"Docs/Sub/Deep/to-root", "../../.."},
};

int TreeMake(const QString& source) {
    for (const QString& folder : TreeFolders)
        QDir().mkpath(source + "/" + folder);
    for (const QString& rel : TreeFiles())
        if (!WriteVersion(source, rel, 1, false))
            return 1;
    for (const auto& link : TreeLinks)
        if (::symlink(link.second.constData(), QFile::encodeName(source + "/" + link.first).constData()) != 0)
            return 1;
    // A FIFO and a socket, which the walk leaves out: nothing may ever be read from them.
    if (::mkfifo(QFile::encodeName(source + "/fifo").constData(), 0644) != 0)
        return 1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(source + "/Mixed/socket");
    qstrncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound ? 0 : 1;
}

int TreeChange(const QString& source, quint32 seed, int count) {
    const QStringList files = TreeFiles();
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i) {
        const QString rel = files[int(random.bounded(quint32(files.size())))];
        QString named;
        const qint64 version = HeaderVersion(ReadAll(source + "/" + rel), named);
        const qint64 next = std::max<qint64>(version, 0) + 1;
        const bool sameSize = VersionSize(rel, next) == VersionSize(rel, version);
        if (!WriteVersion(source, rel, next, sameSize && random.bounded(2) == 0))
            return 1;
    }
    return 0;
}

// ---- The backup and its check

void MapDrives(QTemporaryDir& exeDir, const QString& source, const QString& destination) {
    QDir().mkpath(exeDir.path() + "/dosdevices");
    QFile::link(QDir(source).absolutePath(), exeDir.path() + "/dosdevices/c:");
    QFile::link(QDir(destination).absolutePath(), exeDir.path() + "/dosdevices/f:");
    DosInitDrives(exeDir.path() + "/");
}

int Backup(const QString& source, const QString& destination, bool modifiedOnly) {
    QTemporaryDir exeDir;
    MapDrives(exeDir, source, destination);
    // Flushes that never reach the disk: no archive attribute may then be cleared.
    if (qgetenv("KILLLOOP_HOLD_FLUSHES") == "1")
        DosFaultHoldFlushes(true);
    const QByteArray mark = qgetenv("KILLLOOP_MARK");
    if (!mark.isEmpty())
        AppendLine(QString::fromLocal8Bit(mark), "run");
    TextList dir;
    RunState.CurDestDir = "F:\\";
    TRunContext ctx{RunState, dir};
    StartRun(ctx);
    RunCommand(ctx, TCommand{"C:\\", true, modifiedOnly});
    std::printf("files %lld discarded %lld\n", RunState.FileCount, ctx.Discarded.size());
    for (const TDiscarded& entry : std::as_const(ctx.Discarded))
        std::printf("discarded %s\n", entry.Source.toLocal8Bit().constData());
    return ctx.Discarded.isEmpty() ? 0 : 1;
}

// The target texts of the source links, by their paths below the source folder.
QHash<QString, QByteArray> SourceLinks;

// The archive attribute of every source file, by its path below the source folder; links,
// which have none, go to SourceLinks.
void ArchiveBits(const DosFolder& folder, const QString& rel, QHash<QString, bool>& bits) {
    std::vector<DosDirEntry> entries;
    if (!DosListFolder(folder, entries)) {
        Problem("cannot list source folder " + rel);
        return;
    }
    for (const DosDirEntry& entry : entries) {
        const QString path = rel.isEmpty() ? entry.Name : rel + "/" + entry.Name;
        if (entry.Attr & faDirectory) {
            DosFolder child;
            if (DosOpenSubFolder(folder, entry.Name, DosMatch::Exact, child))
                ArchiveBits(child, path, bits);
            else
                Problem("cannot open source folder " + path);
        } else if (entry.Link) {
            SourceLinks.insert(path, entry.LinkTarget);
        } else {
            bits.insert(path, (entry.Attr & faArchive) != 0);
        }
    }
}

QHash<QString, bool> SourceArchiveBits() {
    DosFolder root;
    QHash<QString, bool> archive;
    if (!DosOpenFolder("C:\\", root))
        Problem("cannot hold the source folder");
    else
        ArchiveBits(root, QString(), archive);
    return archive;
}

// Writes the source files whose archive attribute is set, one a line.
int ArchiveSetList(const QString& source, const QString& listFile) {
    QTemporaryDir exeDir;
    MapDrives(exeDir, source, source);
    const QHash<QString, bool> archive = SourceArchiveBits();
    QFile list(listFile);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    for (auto i = archive.cbegin(); i != archive.cend(); ++i)
        if (i.value())
            list.write(i.key().toUtf8() + '\n');
    return Problems == 0 ? 0 : 1;
}

// `stillSet`, when given, lists files whose archive attribute must still be set.
int TreeCheck(const QString& source, const QString& destination, bool final, const QString& stillSet) {
    QTemporaryDir exeDir;
    MapDrives(exeDir, source, destination);
    const QHash<QString, bool> archive = SourceArchiveBits();
    if (!stillSet.isEmpty()) {
        for (const QByteArray& line : ReadAll(stillSet).split('\n'))
            if (!line.isEmpty() && !archive.value(QString::fromUtf8(line), true))
                Problem(QString::fromUtf8(line) +
                        ": archive attribute cleared by a run whose flushes never ended");
    }

    static const QRegularExpression temp(QStringLiteral("^\\.pelkano-(\\d+)-\\d+\\.tmp$"));
    QHash<QString, int> deadTemps;
    int temps = 0, copies = 0, links = 0;
    // Every entry but folders, links included and never followed.
    QDirIterator it(destination, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(destination).relativeFilePath(path);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        const auto match = temp.match(it.fileName());
        if (match.hasMatch()) {
            ++temps;
            if (!ProcessAlive(match.captured(1).toLong()))
                deadTemps[QFileInfo(path).path()] += 1;
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            ++links;
            char text[4096];
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
            if (!SourceLinks.contains(rel))
                Problem(rel + ": a link in the destination that is no source link");
            else if (n < 0 || QByteArray(text, int(n)) != SourceLinks.value(rel))
                Problem(rel + ": the link's copy does not hold its target text");
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            Problem(rel + ": neither a copy nor a link in the destination");
            continue;
        }
        if (!archive.contains(rel)) {
            Problem(rel + ": a copy of what is no source file (a link followed?)");
            continue;
        }
        ++copies;
        const QByteArray copy = ReadAll(path);
        QString named;
        const qint64 version = HeaderVersion(copy, named);
        QString sourceNamed;
        const qint64 current = HeaderVersion(ReadAll(source + "/" + rel), sourceNamed);
        if (version < 0 || named != rel)
            Problem(rel + ": the copy is not a version of this file");
        else if (current < 0 || version > current)
            Problem(QStringLiteral("%1: the copy holds version %2, its source only reached %3")
                        .arg(rel)
                        .arg(version)
                        .arg(current));
        else if (copy != VersionBytes(rel, version))
            Problem(QStringLiteral("%1: the copy of version %2 is not whole").arg(rel).arg(version));
    }
    // Each folder keeps at most the temporaries of the copies a killed run had in progress
    // there, one per copy thread: the next copy into the folder removes them.
    for (auto i = deadTemps.cbegin(); i != deadTemps.cend(); ++i) {
        if (i.value() > (final ? 0 : CopyThreads))
            Problem(QStringLiteral("%1 temporaries of ended runs in %2").arg(i.value()).arg(i.key()));
    }
    int cleared = 0;
    for (auto i = archive.cbegin(); i != archive.cend(); ++i) {
        const QString& rel = i.key();
        if (i.value() && !final)
            continue;
        if (i.value()) {
            Problem(rel + ": archive attribute still set after a whole run");
            continue;
        }
        ++cleared;
        if (!QFile::exists(destination + "/" + rel) ||
            ReadAll(destination + "/" + rel) != ReadAll(source + "/" + rel))
            Problem(rel + ": archive attribute cleared, but its copy is not the source as it stands");
    }
    if (final && copies != archive.size())
        Problem(QStringLiteral("%1 copies for %2 sources after a whole run").arg(copies).arg(archive.size()));
    if (final && links != SourceLinks.size())
        Problem(QStringLiteral("%1 links saved for %2 source links after a whole run")
                    .arg(links)
                    .arg(SourceLinks.size()));
    std::printf("copies %d sources %lld links %d of %lld cleared %d temporaries %d\n", copies,
                qint64(archive.size()), links, qint64(SourceLinks.size()), cleared, temps);
    return Problems == 0 ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr, "usage: pelkano_killloop par-save|par-check|tree-make|tree-change|backup|"
                         "archive-set|tree-check|restore-prepare|restore|restore-check ... (see "
                         "tests/killloop/run.sh)\n");
    return 2;
}

} // namespace killloop

int main(int argc, char** argv) {
    using namespace killloop;
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return Usage();
    // Folders are compared as absolute paths.
    for (int i = 2; i < args.size(); ++i)
        if (QFileInfo(args[i]).isDir())
            args[i] = QFileInfo(args[i]).absoluteFilePath();
    const QString mode = args[1];
    const bool final = args.contains("--final");
    if (mode == "par-save")
        return ParSave(args[2], args.size() > 3 ? args[3].toInt() : 0);
    if (mode == "par-check")
        return ParCheck(args[2], final, !args.contains("--count-temps-only"));
    if (mode == "tree-make")
        return TreeMake(args[2]);
    if (mode == "tree-change" && args.size() >= 5)
        return TreeChange(args[2], args[3].toUInt(), args[4].toInt());
    if (mode == "backup" && args.size() >= 5)
        return Backup(args[2], args[3], args[4] == "modified");
    if (mode == "archive-set" && args.size() >= 4)
        return ArchiveSetList(args[2], args[3]);
    if (mode == "tree-check" && args.size() >= 4) {
        const qsizetype still = args.indexOf("--still-set");
        return TreeCheck(args[2], args[3], final,
                         still > 0 && still + 1 < args.size() ? args[still + 1] : QString());
    }
    if (mode == "restore-prepare" && args.size() >= 6)
        return RestorePrepare(args[2], args[3], args[4].toUInt(), args[5].toInt());
    if (mode == "restore" && args.size() >= 4)
        return Restore(args[2], args[3]);
    if (mode == "restore-check" && args.size() >= 5)
        return RestoreCheck(args[2], args[3], args[4]);
    return Usage();
}
