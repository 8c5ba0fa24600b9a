// Copy trees: folders reached level by level below a held root, never through a link.
#include "engine/CopyTree.h"

#include "engine/FileOps.h"

#include <cerrno>

namespace {

QStringList NamesBelow(const QString& root, const QString& dosDir) {
    QString rest = dosDir.mid(root.size());
    if (rest.endsWith('\\'))
        rest.chop(1);
    return rest.isEmpty() ? QStringList() : rest.split('\\');
}

} // namespace

// The number of names of the source directory below its drive (all of them in the network
// form, whose copies keep the server and share names).
int DestFoldedLevels(const QString& sourceRoot) {
    const QString rest = sourceRoot.startsWith(QLatin1String("\\\\")) ? sourceRoot.mid(2) : sourceRoot.mid(3);
    return int(rest.split('\\', Qt::SkipEmptyParts).size());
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

std::shared_ptr<const DosFolder> TCopyTree::Reach(const QString& dosDir, const MakeRule* make) {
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
        if (!DosOpenSubFolder(parent, names[level], match, *child)) {
            if (make == nullptr)
                return nullptr;
            const DosNewFolder rule =
                (*make)(RootDos + QStringList(names.mid(0, level + 1)).join('\\') + '\\');
            if (!DosOpenSubFolder(parent, names[level], match, *child, &rule))
                return nullptr;
        }
        Chain.push_back(std::move(child));
        ChainNames << names[level];
    }
    if (names.isEmpty())
        return Root;
    return Chain.back();
}

bool TCommandTrees::Open(const QString& sourceRoot, const QString& destRoot) {
    Close();
    SourceRoot = sourceRoot;
    DestRoot = destRoot;
    if (!Source.Open(sourceRoot))
        return false;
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
    DestError = 0;
}

std::shared_ptr<const DosFolder> TCommandTrees::DestFolderOf(const QString& destDir) {
    if (!Dest.IsOpen()) {
        errno = DestError;
        return nullptr;
    }
    // A folder made for copies takes its source folder's bits: the source folder whose
    // path below its drive is the made folder's path below the destination directory. The
    // levels above the command's source directory take that directory's bits.
    const TCopyTree::MakeRule rule = [this](const QString& made) {
        const QString below = made.mid(DestRoot.size());
        const QString sourceDrive =
            SourceRoot.startsWith(QLatin1String("\\\\")) ? QStringLiteral("\\\\") : SourceRoot.left(3);
        QString sourceDir = sourceDrive + below;
        if (!Source.Holds(sourceDir))
            sourceDir = SourceRoot;
        DosNewFolder bits;
        if (Copies)
            bits.RefuseLink = [copies = Copies](const DosFileId& link) { return copies->MadeByRun(link); };
        TCopyTree side;
        std::shared_ptr<const DosFolder> folder;
        if (side.Open(SourceRoot))
            folder = side.Reach(sourceDir);
        if (folder != nullptr) {
            bits.Permissions = folder->Permissions;
            bits.Group = folder->Group;
            bits.HasGroup = true;
        }
        return bits;
    };
    return Dest.Reach(destDir, &rule);
}
