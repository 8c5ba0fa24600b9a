// The check of a backup: the commands' walks over their sources, each file and link
// compared with its copy, and the copies folders' entries that no source has any more.
#include "engine/Verify.h"

#include "base/RunStep.h"
#include "base/Texts.h"
#include "engine/Backup.h"
#include "engine/CopyTree.h"
#include "engine/DestMarks.h"
#include "engine/SourceWalk.h"
#include "engine/Walk.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosExactNames.h"
#include "platform/DosFile.h"
#include "platform/DosFind.h"
#include "platform/DosLinks.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"
#include "store/ParFile.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A copy's temporary entry, left by a copy under way or by a program that ended first: no
// copy of anything.
bool IsCopyTemporary(const QString& name) {
    return name.startsWith(QLatin1String(".pelkano-")) && name.endsWith(QLatin1String(".tmp"));
}

// An entry of a copies folder without a source of that name in the folder walked.
struct TExtraCandidate {
    QString Copy; // its DOS path in the destination, a folder's ending with a backslash
    // The copies folder that holds it, and its name there: two commands whose copies share
    // a folder find it twice.
    DosFileId Folder;
    QString Name;
};

class TVerifier {
public:
    TVerifier(const TProcedure& procedure, const TVerifyOptions& options, TRunDisplay* display,
              const std::function<void(const TVerifyFinding&)>& found)
        : Procedure(procedure), Options(options), Display(display), Found(found),
          DestDir(DirForPaths(procedure.DestDir)), SourceBuf(VerifyBufSize, Qt::Uninitialized),
          CopyBuf(VerifyBufSize, Qt::Uninitialized) {}

    TVerifyResult Run();

private:
    class TCommandCheck;
    // Walks one command; false when its source directory cannot be listed.
    bool VerifyCommand(const TCommand& command);
    void VerifyFile(const DosFolder& sourceFolder, const DosFolder* copyFolder, const QString& source,
                    const DosDirEntry& entry);
    void VerifyLink(const DosFolder* copyFolder, const QString& source, const DosDirEntry& entry);
    // Whether the two open files hold the same bytes (their sizes are equal); false with
    // `error` set when one cannot be read.
    bool SameContent(DosFile& source, DosFile& copy, int& error);
    void CollectExtras(const DosFolder& copyFolder, const QString& copyDir,
                       const std::vector<DosDirEntry>& sourceEntries);
    // Whether another command of the procedure has a source for the copy `copy`.
    bool OtherCommandHolds(const QString& copy, qsizetype commandIndex) const;
    void Report(TVerifyKind kind, const QString& source, const QString& copy, const TFailReason& why = {});
    // The runs' folders of replaced entries, each once.
    void ReportReplaced();

    const TProcedure& Procedure;
    const TVerifyOptions Options;
    TRunDisplay* Display;
    const std::function<void(const TVerifyFinding&)>& Found;
    const QString DestDir;
    QByteArray SourceBuf;
    QByteArray CopyBuf;
    TVerifyResult Result;
    qint64 CommandFiles = 0;
    qint64 CommandBytes = 0;
    // The candidates for extras, with the command whose walk found them.
    QList<QPair<TExtraCandidate, qsizetype>> Extras;
    qsizetype CommandIndex = 0;
};

void TVerifier::Report(TVerifyKind kind, const QString& source, const QString& copy, const TFailReason& why) {
    ++Result.Findings;
    if (Found)
        Found(TVerifyFinding{kind, source, copy, why});
}

TVerifyResult TVerifier::Run() {
    for (CommandIndex = 0; CommandIndex < Procedure.Commands.size(); ++CommandIndex) {
        if (!VerifyCommand(Procedure.Commands[CommandIndex]))
            return Result;
    }
    QSet<QString> reported;
    for (const auto& [candidate, index] : std::as_const(Extras)) {
        const QString key = QString::number(candidate.Folder.Dev) + ':' +
                            QString::number(candidate.Folder.Ino) + '/' + candidate.Name;
        if (reported.contains(key) || OtherCommandHolds(candidate.Copy, index))
            continue;
        reported.insert(key);
        Report(TVerifyKind::Extra, {}, candidate.Copy);
    }
    if (Options.Extra)
        ReportReplaced();
    return Result;
}

// What the check does with the folders and entries of a command's walk.
class TVerifier::TCommandCheck : public TWalkVisitor {
public:
    TCommandCheck(TVerifier& verifier, const TCommand& command, const QString& root,
                  const QString& copiesActual)
        : V(verifier), Command(command), Root(root), CopiesActual(copiesActual) {
        // A folder of copies counts only under exactly its source folder's name, as its files do.
        Copies.CheckName = [](const DosFolder& parent, const QStringList&, const QString& name, bool opened) {
            bool holds = false;
            return opened && DosListsExactly(parent, DosNameToHost(name), holds) && holds;
        };
        Copies.Open(V.DestDir, DestFoldedLevels(root));
    }

    bool WantsFolder(const QString& dir) override {
        if (V.Display)
            V.Display->FolderStarted(dir);
        return true;
    }
    bool Unlisted(const QString& dir, const TFailReason& why, bool /*reached*/) override {
        if (dir == Root) {
            V.Result.Unlisted = Root;
            return false;
        }
        V.Report(TVerifyKind::NotCompared, dir, DestinationPath(dir, V.DestDir), why);
        return true;
    }
    bool FolderListed(const QString& dir, const DosFolder& /*folder*/,
                      const std::vector<DosDirEntry>& entries) override {
        CopyDir = DestinationPath(dir, V.DestDir);
        // Never made: a missing folder of copies leaves every copy in it missing.
        // A folder whose copy folder would be one of the destination's own entries has none.
        const bool ownEntry = LandsOnDestMark(V.DestDir, CopyDir);
        CopyFolder = ownEntry ? nullptr : Copies.Reach(CopiesActual + dir.mid(Root.size()));
        if (CopyFolder != nullptr && V.Options.Extra)
            V.CollectExtras(*CopyFolder, CopyDir, entries);
        // Folders are saved as folders: a missing copy folder is told by the missing copies of
        // its files, or by itself where it holds none.
        if (CopyFolder == nullptr && !ownEntry &&
            std::none_of(entries.begin(), entries.end(),
                         [](const DosDirEntry& e) { return !(e.Attr & faDirectory); }))
            V.Report(TVerifyKind::NoFolder, dir, CopyDir);
        // A copy counts only under exactly its source's name: a disk that does not tell case
        // apart, or drops trailing dots, finds another entry for it (case.txt's Case.txt).
        CopyNames.clear();
        CopyNamesKnown = CopyFolder != nullptr && DosListNames(*CopyFolder, CopyNames);
        return true;
    }
    bool Entry(const QString& dir, const DosFolder& folder, const DosDirEntry& entry) override {
        // Every file, as when all files are saved.
        if (!IsFileSelected(entry.Attr, Command.ModifiedOnly, true))
            return true;
        const DosFolder* copyOf =
            CopyNamesKnown && !CopyNames.contains(entry.Name) ? nullptr : CopyFolder.get();
        // A run saves nothing onto the destination's own entries: never compared with them.
        if (LandsOnDestMark(V.DestDir, CopyDir + entry.Name))
            V.Report(TVerifyKind::NotCompared, dir + entry.Name, CopyDir + entry.Name,
                     TFailReason{TFailCause::Reserved});
        else if (entry.Link)
            V.VerifyLink(copyOf, dir + entry.Name, entry);
        else
            V.VerifyFile(folder, copyOf, dir + entry.Name, entry);
        ++V.Result.Files;
        V.Result.Bytes += entry.Size;
        ++V.CommandFiles;
        V.CommandBytes += entry.Size;
        if (V.Display)
            V.Display->ShowProgress(V.CommandFiles, V.CommandBytes);
        return true;
    }

private:
    TVerifier& V;
    const TCommand& Command;
    const QString& Root;
    const QString& CopiesActual;
    TCopyTree Copies;
    QString CopyDir;
    std::shared_ptr<const DosFolder> CopyFolder;
    QSet<QString> CopyNames;
    bool CopyNamesKnown = false;
};

bool TVerifier::VerifyCommand(const TCommand& command) {
    const TCommand origin{CommandSourceDir(command), command.SubDirs, command.ModifiedOnly};
    const QString& root = origin.SourceDir;
    if (Display) {
        Display->CommandStarted(origin);
        Display->ShowProgress(0, 0);
    }
    CommandFiles = 0;
    CommandBytes = 0;
    // The folder of the command's copies is made with the host names of the source path's
    // folders; the names below it are the source tree's own.
    const QString copiesActual = CommandCopiesFolder(root, DestDir);
    // The check never walks into the run's own folders: the destination and the command's
    // copies (which it does not make).
    TOwnFolders own;
    own.Add(DestDir);
    own.SetCopies(copiesActual, false);

    TCopyTree source;
    if (!source.Open(root)) {
        Result.Unlisted = root;
        return false;
    }
    TCommandCheck check(*this, command, root, copiesActual);
    TextList dirs(std::numeric_limits<qsizetype>::max());
    dirs.Add(root);
    TSourceWalk walk(source, dirs, own, command);
    // The archive attribute is read only where it decides: the quick comparison.
    walk.ReadArchive = Options.Quick;
    if (!walk.Run(check))
        return false;
    if (Display)
        Display->FlushProgress();
    return true;
}

void TVerifier::VerifyLink(const DosFolder* copyFolder, const QString& source, const DosDirEntry& entry) {
    const QString copy = DestinationPath(source, DestDir);
    QByteArray target;
    if (copyFolder == nullptr) {
        Report(TVerifyKind::Missing, source, copy);
        return;
    }
    if (!DosReadLinkIn(*copyFolder, entry.Name, target, DosMatch::Exact)) {
        if (errno == ENOENT)
            Report(TVerifyKind::Missing, source, copy);
        else if (errno == EINVAL)
            Report(TVerifyKind::Different, source, copy); // no link stands there
        else
            Report(TVerifyKind::NotCompared, source, copy, SystemFailure());
        return;
    }
    if (target != entry.LinkTarget)
        Report(TVerifyKind::OtherLink, source, copy);
}

void TVerifier::VerifyFile(const DosFolder& sourceFolder, const DosFolder* copyFolder, const QString& source,
                           const DosDirEntry& entry) {
    const QString copy = DestinationPath(source, DestDir);
    if (copyFolder == nullptr) {
        Report(TVerifyKind::Missing, source, copy);
        return;
    }
    DosFile copyFile;
    if (!copyFile.OpenToCompareIn(*copyFolder, entry.Name, DosMatch::Exact, false, false)) {
        if (errno == ENOENT)
            Report(TVerifyKind::Missing, source, copy);
        else if (errno == ELOOP || errno == ENXIO || errno == EISDIR)
            Report(TVerifyKind::Different, source, copy); // a link, folder or device stands there
        else
            Report(TVerifyKind::NotCompared, source, copy, SystemFailure());
        return;
    }
    if (Options.Quick) {
        // A source written since its last save has its archive attribute set again.
        if (copyFile.OpenedStamp().Size != entry.Size || (entry.Attr & faArchive))
            Report(TVerifyKind::Different, source, copy);
        return;
    }
    DosFile sourceFile;
    if (!sourceFile.OpenToCompareIn(sourceFolder, entry.Name, DosMatch::Exact, entry.Regular, true)) {
        // A file deleted since the listing has no copy to be compared with.
        if (errno != ENOENT)
            Report(TVerifyKind::NotCompared, source, copy, SystemFailure());
        return;
    }
    if (copyFile.OpenedStamp().Size != sourceFile.OpenedStamp().Size) {
        Report(TVerifyKind::Different, source, copy);
        return;
    }
    int error = 0;
    const bool same = SameContent(sourceFile, copyFile, error);
    if (error != 0) {
        Report(TVerifyKind::NotCompared, source, copy, TFailReason{TFailCause::System, error});
        return;
    }
    if (same)
        return;
    // A source written while it was read differs from its copy for that reason alone.
    DosFileStamp now;
    int permissions = 0;
    if (!sourceFile.Info(now, permissions) || !(now == sourceFile.OpenedStamp()))
        Report(TVerifyKind::NotCompared, source, copy, TFailReason{TFailCause::Changed});
    else
        Report(TVerifyKind::Different, source, copy);
}

bool TVerifier::SameContent(DosFile& source, DosFile& copy, int& error) {
    for (;;) {
        const qint64 got = source.Read(SourceBuf.data(), VerifyBufSize);
        if (got < 0) {
            error = errno;
            return false;
        }
        const qint64 gotCopy = copy.Read(CopyBuf.data(), VerifyBufSize);
        if (gotCopy < 0) {
            error = errno;
            return false;
        }
        RunStep();
        if (got != gotCopy || std::memcmp(SourceBuf.constData(), CopyBuf.constData(), size_t(got)) != 0)
            return false;
        // Read calls stop short only at the end of the file.
        if (got < VerifyBufSize)
            return true;
    }
}

void TVerifier::CollectExtras(const DosFolder& copyFolder, const QString& copyDir,
                              const std::vector<DosDirEntry>& sourceEntries) {
    std::vector<DosDirEntry> held;
    if (!DosListFolder(copyFolder, held, RunStep, false))
        return;
    QSet<QString> names;
    names.reserve(qsizetype(sourceEntries.size()));
    for (const DosDirEntry& entry : sourceEntries)
        names.insert(entry.Name);
    for (const DosDirEntry& entry : held) {
        // The destination's own entries are no copies.
        if (names.contains(entry.Name) || IsCopyTemporary(entry.Name) ||
            IsDestMark(DestDir, copyDir, entry.Name))
            continue;
        const bool isFolder = (entry.Attr & faDirectory) && !entry.Link;
        Extras.append(
            {TExtraCandidate{copyDir + entry.Name + (isFolder ? "\\" : ""), copyFolder.Id, entry.Name},
             CommandIndex});
    }
}

void TVerifier::ReportReplaced() {
    const QString place = DestDir + ReplacedFolderName + '\\';
    TCopyTree tree;
    std::vector<DosDirEntry> runs;
    const auto folder = tree.Open(DestDir) ? tree.Reach(place) : nullptr;
    if (folder == nullptr || !DosListFolder(*folder, runs, RunStep, false))
        return;
    for (const DosDirEntry& entry : runs)
        if ((entry.Attr & faDirectory) && !entry.Link)
            Report(TVerifyKind::Replaced, {}, folder->DosPath + entry.Name + '\\');
}

bool TVerifier::OtherCommandHolds(const QString& copy, qsizetype commandIndex) const {
    const QString name = copy.endsWith('\\') ? FileNameOf(copy.chopped(1)) : FileNameOf(copy);
    const QString copyDir = DirPartOf(copy.endsWith('\\') ? copy.chopped(1) : copy);
    for (qsizetype i = 0; i < Procedure.Commands.size(); ++i) {
        if (i == commandIndex)
            continue;
        const TCommand& command = Procedure.Commands[i];
        const QString root = CommandSourceDir(command);
        // The levels of the copies folder's own path are matched the DOS way, as they were made.
        const QString copiesRoot = DestinationPath(root, DestDir);
        if (!UpperAZ(copyDir).startsWith(UpperAZ(copiesRoot)))
            continue;
        const QString below = copyDir.mid(copiesRoot.size());
        if (!below.isEmpty() && !command.SubDirs)
            continue;
        TCopyTree tree;
        if (!tree.Open(root))
            continue;
        const auto folder = tree.Reach(root + below);
        DosFileStamp stamp;
        if (folder != nullptr && DosGetStampIn(*folder, name, stamp, DosMatch::Exact))
            return true;
    }
    return false;
}

} // namespace

TVerifyResult VerifyProcedure(const TProcedure& procedure, const TVerifyOptions& options,
                              TRunDisplay* display, const std::function<void(const TVerifyFinding&)>& found) {
    TVerifier verifier(procedure, options, display, found);
    return verifier.Run();
}
