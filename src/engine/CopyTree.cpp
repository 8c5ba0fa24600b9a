// Copy trees: folders reached level by level below a held root, never through a link.
#include "engine/CopyTree.h"

#include "engine/FileOps.h"
#include "platform/DosAttr.h"
#include "platform/DosExactNames.h"
#include "platform/DosFolder.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"

#include <cerrno>
#include <mutex>

namespace {

QStringList NamesBelow(const QString& root, const QString& dosDir) {
    QString rest = dosDir.mid(root.size());
    if (rest.endsWith('\\'))
        rest.chop(1);
    return rest.isEmpty() ? QStringList() : rest.split('\\');
}

// A DOS directory's path below its drive (all of it in the network form, whose copies keep
// the server and share names).
QString BelowDrive(const QString& dosDir) {
    return dosDir.startsWith(QLatin1String("\\\\")) ? dosDir.mid(2) : dosDir.mid(3);
}

// The number of names of a DOS directory below its drive.
int LevelsOf(const QString& dosDir) {
    return int(BelowDrive(dosDir).split('\\', Qt::SkipEmptyParts).size());
}

QString DirWithBackslash(const QString& dosDir) {
    return dosDir.endsWith('\\') ? dosDir : dosDir + '\\';
}

} // namespace

// The number of names of the source directory below its drive (all of them in the network
// form, whose copies keep the server and share names).
int DestFoldedLevels(const QString& sourceRoot) {
    return LevelsOf(sourceRoot);
}

bool TCopyTree::Open(const QString& rootDir, int foldedLevels) {
    Close();
    RootDos = rootDir;
    FoldedLevels = foldedLevels;
    Root = std::make_shared<DosFolder>();
    return DosOpenFolder(rootDir, *Root);
}

void TCopyTree::Close() {
    Chain.clear();
    ChainNames.clear();
    Root.reset();
}

bool TCopyTree::Holds(const QString& dosDir) const {
    return dosDir.startsWith(RootDos);
}

std::shared_ptr<const DosFolder> TCopyTree::Reach(const QString& dosDir, const MakeRule* rule, bool make,
                                                  bool tighten) {
    if (!IsOpen() || !Holds(dosDir))
        return nullptr;
    const QStringList names = NamesBelow(RootDos, dosDir);
    qsizetype common = 0;
    while (common < ChainNames.size() && common < names.size() && ChainNames[common] == names[common])
        ++common;
    Chain.resize(size_t(common));
    ChainNames.resize(common);
    for (qsizetype level = common; level < names.size(); ++level) {
        const DosFolder& parent = level == 0 ? *Root : *Chain.back();
        const DosMatch match = level < FoldedLevels ? DosMatch::Folded : DosMatch::Exact;
        auto child = std::make_shared<DosFolder>();
        const auto bits = [&] {
            return (*rule)(RootDos + QStringList(names.mid(0, level + 1)).join('\\') + '\\');
        };
        const bool checked = match == DosMatch::Exact && CheckName;
        const QStringList above = checked ? names.mid(FoldedLevels, level - FoldedLevels) : QStringList();
        if (DosOpenSubFolder(parent, names[level], match, *child)) {
            if (checked && !CheckName(parent, above, names[level], true))
                return nullptr;
            if (rule != nullptr && tighten && !DosTightenFolder(*child, bits()))
                return nullptr;
        } else {
            if (rule == nullptr || !make)
                return nullptr;
            // Another kind of entry in the way, a file or a link (never followed), is moved
            // out of it; one that stays makes the level fail.
            if ((errno == ENOTDIR || errno == ELOOP) && MoveAside) {
                // Only the entry of this very name: on a disk that does not tell case apart it
                // may be another source entry's copy (Case beside the folder case).
                if (checked && !CheckName(parent, above, names[level], true))
                    return nullptr;
                MoveAside(parent, names[level]);
            }
            const DosNewFolder made = bits();
            const bool opened = DosOpenSubFolder(parent, names[level], match, *child, &made);
            if (checked && !CheckName(parent, above, names[level], opened))
                return nullptr;
            if (!opened)
                return nullptr;
        }
        Chain.push_back(std::move(child));
        ChainNames << names[level];
    }
    if (names.isEmpty())
        return Root;
    return Chain.back();
}

std::shared_ptr<const DosFolder> TCopyTree::Held(const QString& dosDir) const {
    if (!IsOpen() || !Holds(dosDir))
        return nullptr;
    const QStringList names = NamesBelow(RootDos, dosDir);
    if (names.isEmpty())
        return Root;
    if (names.size() > ChainNames.size())
        return nullptr;
    for (qsizetype level = 0; level < names.size(); ++level)
        if (ChainNames[level] != names[level])
            return nullptr;
    return Chain[size_t(names.size() - 1)];
}

bool TCommandTrees::Open(const QString& sourceRoot, const QString& destRoot) {
    Close();
    SourceRoot = sourceRoot;
    DestRoot = destRoot;
    CopiesTyped = destRoot + BelowDrive(sourceRoot);
    const QString actual = DosActualPath(sourceRoot);
    CopiesActual = actual.isEmpty() ? CopiesTyped : destRoot + BelowDrive(DirWithBackslash(actual));
    if (!Source.Open(sourceRoot))
        return false;
    Dest.CheckName = [this](const DosFolder& parent, const QStringList& above, const QString& name,
                            bool opened) { return CopyFolderTakesName(parent, above, name, opened); };
    // The destination directory itself is the user's: made the usual way when missing.
    if (!Dest.Open(destRoot, DestFoldedLevels(sourceRoot))) {
        // Why it cannot be made says more than the missing folder it leaves.
        const bool made = ForceDirs(destRoot);
        const int madeError = errno;
        if (!Dest.Open(destRoot, DestFoldedLevels(sourceRoot)))
            DestError = made ? errno : madeError;
    }
    return true;
}

void TCommandTrees::Close() {
    Source.Close();
    Dest.Close();
    SourceRoot.clear();
    DestRoot.clear();
    CopiesTyped.clear();
    CopiesActual.clear();
    DestError = 0;
}

std::shared_ptr<const DosFolder> TCommandTrees::DestFolderOf(const QString& destDir, bool make) {
    if (!Dest.IsOpen()) {
        errno = DestError;
        return nullptr;
    }
    // A folder for copies takes its source folder's bits: the source folder whose path below
    // its drive is the folder's path below the destination directory. Those of the command's
    // source path are found by their paths; those below it are the source tree's, held.
    const TCopyTree::MakeRule rule = [this](const QString& folder) {
        const QStringList names = NamesBelow(DestRoot, folder);
        const int rootLevels = LevelsOf(SourceRoot);
        DosNewFolder bits;
        if (Copies)
            bits.RefuseLink = [copies = Copies](const DosFileId& link) { return copies->MadeByRun(link); };
        std::shared_ptr<const DosFolder> source;
        if (names.size() >= rootLevels) {
            const QString sourceDir = names.size() == rootLevels
                                          ? SourceRoot
                                          : SourceRoot + QStringList(names.mid(rootLevels)).join('\\') + '\\';
            source = Source.Held(sourceDir);
            TCopyTree side;
            if (source == nullptr && side.Open(SourceRoot))
                source = side.Reach(sourceDir);
        } else {
            const QString drive =
                SourceRoot.startsWith(QLatin1String("\\\\")) ? QStringLiteral("\\\\") : SourceRoot.left(3);
            if (DosSourceFolderBits(drive + names.join('\\') + '\\', bits))
                return bits;
            // A level without a folder of its own (the server of the network form) takes the
            // command's source directory's bits.
            source = Source.Held(SourceRoot);
        }
        if (source != nullptr) {
            bits.Permissions = source->Permissions;
            bits.Group = source->Group;
            bits.HasGroup = true;
            bits.Owner = int(source->Owner);
        }
        return bits;
    };
    // The folders of the command's source path are made with the host's names.
    const QString dir =
        destDir.startsWith(CopiesTyped) ? CopiesActual + destDir.mid(CopiesTyped.size()) : destDir;
    return Dest.Reach(dir, &rule, make);
}

bool TCommandTrees::CopyFolderTakesName(const DosFolder& parent, const QStringList& above,
                                        const QString& name, bool opened) {
    const int failure = errno;
    if (!Copies)
        return opened;
    const DosNameRules rules = Copies->Names.RulesOf(parent);
    errno = failure;
    if (!rules.Careful())
        return opened;
    // The source folder that holds the folder this one stands for.
    const QString sourceDir = SourceRoot + (above.isEmpty() ? QString() : above.join('\\') + '\\');
    DosExactCommit exact;
    exact.Volume = &Copies->Names;
    exact.Rules = rules;
    exact.HeldForOther = [this, &sourceDir](const QByteArray& held) {
        std::shared_ptr<const DosFolder> source = Source.Held(sourceDir);
        TCopyTree side;
        if (source == nullptr && side.Open(SourceRoot))
            source = side.Reach(sourceDir);
        bool holds = true;
        return source == nullptr || !DosListsExactly(*source, held, holds) || holds;
    };
    const std::lock_guard lock(Copies->Names.CommitLock());
    return DosFolderTakesName(parent, DosNameToHost(name), opened, exact);
}
