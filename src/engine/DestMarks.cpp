// The destination's owner mark and its folder of replaced entries.
#include "engine/DestMarks.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "engine/FileOps.h"
#include "platform/DosFile.h"
#include "platform/DosLinks.h"
#include "platform/ProgramFolder.h"

#include <QStringList>

#include <cerrno>

namespace {

bool SameDir(const QString& one, const QString& other) {
    return UpperAZ(one) == UpperAZ(other);
}

// The mark is a few lines of text: a title, then user=, machine= and folder=.
QByteArray MarkText(const TDestOwner& owner) {
    // OwnerOfMark reads this text back by the same three keys. A changed key or field
    // order-independent prefix here must be changed there too, or the marks already on disks would
    // name an owner with empty fields.
    return ("Pelkano backup destination\nuser=" + owner.User + "\nmachine=" + owner.Machine +
            "\nfolder=" + owner.Folder + "\n")
        .toUtf8();
}

// Lines with no known key, such as the title, are passed over. A missing key leaves its field
// empty, and of two lines with the same key the last counts.
TDestOwner OwnerOfMark(const QByteArray& text) {
    TDestOwner owner;
    for (const QString& line : QString::fromUtf8(text).split('\n')) {
        if (line.startsWith(QLatin1String("user=")))
            owner.User = line.mid(5);
        else if (line.startsWith(QLatin1String("machine=")))
            owner.Machine = line.mid(8);
        else if (line.startsWith(QLatin1String("folder=")))
            owner.Folder = line.mid(7);
    }
    return owner;
}

// A mark holds a few hundred bytes; anything longer is not one of ours.
constexpr qint64 MostMarkBytes = 16384;

} // namespace

// The name alone is not enough: a PELKANO.OWN deeper down, as in D:\SAVE\DOCS\, is an ordinary
// entry.
bool IsDestMark(const QString& destDir, const QString& dosDir, const QString& name) {
    return SameDir(dosDir, destDir) &&
           (UpperAZ(name) == OwnerMarkName || UpperAZ(name) == ReplacedFolderName);
}

bool LandsOnDestMark(const QString& destDir, const QString& destination) {
    if (!UpperAZ(destination).startsWith(UpperAZ(destDir)))
        return false;
    const QString first = destination.mid(destDir.size()).section('\\', 0, 0);
    return IsDestMark(destDir, destDir, first);
}

TDestOwner RunOwner() {
    return {HostUserName(), HostMachineName(), ExeDir};
}

TClaimResult ClaimDestination(const QString& destDir) {
    DosFolder dest;
    if (!DosOpenFolder(destDir, dest))
        return {TClaim::Unreadable, {}, errno};
    const TDestOwner mine = RunOwner();
    DosFile mark;
    if (mark.OpenSourceIn(dest, OwnerMarkName, DosMatch::Folded)) {
        QByteArray text(MostMarkBytes, Qt::Uninitialized);
        const qint64 got = mark.Read(text.data(), text.size());
        // An unread mark must not pass for an empty one, which would name another owner.
        if (got < 0)
            return {TClaim::Unreadable, {}, errno};
        text.truncate(got);
        const TDestOwner owner = OwnerOfMark(text);
        if (owner == mine)
            return {};
        return {TClaim::Other, owner, 0};
    }
    // Only a missing mark may be written. After any other failure a mark may well be there, so the
    // run must not claim the folder.
    if (errno != ENOENT)
        return {TClaim::Unreadable, {}, errno};
    // Written whole under a temporary name, then renamed into place; readable by everyone
    // who can read the destination folder.
    DosFile made;
    const QByteArray text = MarkText(mine);
    // A short write skips the commit, so a cut-off mark never gets the real name.
    if (made.CreateTempIn(dest, 0644) && made.Write(text.constData(), text.size()) == text.size())
        made.CommitIn(dest, OwnerMarkName, 0644, DosMatch::Exact, -1,
                      [](const DosFileId&) { return true; }); // a mark that appeared meanwhile stays
    return {};
}

QString OtherOwnerText(const QString& destDir, const TDestOwner& owner) {
    return LangText("cette destination contient la sauvegarde de l'utilisateur ",
                    "this destination holds the backup of user ") +
           owner.User + LangText(" sur la machine ", " on machine ") + owner.Machine +
           LangText(", dossier du programme ", ", program folder ") + owner.Folder +
           LangText(" (pour la reprendre, supprimez ", " (to take it over, remove ") + destDir +
           OwnerMarkName + ")";
}

// Dir is built from DestDir, not from the parameter, which has been moved from by then; this
// relies on DestDir being declared before Dir. The time has dots because a DOS name cannot hold a
// colon.
TReplacedPlace::TReplacedPlace(QString destDir, const QDateTime& start)
    : DestDir(std::move(destDir)), Dir(DestDir + ReplacedFolderName + '\\' +
                                       start.toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")) + '\\') {}

QString TReplacedPlace::MoveAside(const DosFolder& folder, const QString& name,
                                  const std::function<bool(const DosFileId&)>& refuse) {
    // The length of DestDir is cut from this path below, which makes sense only for a folder
    // inside the destination.
    if (!UpperAZ(folder.DosPath).startsWith(UpperAZ(DestDir))) {
        errno = EINVAL;
        return {};
    }
    const QString dir = Dir + folder.DosPath.mid(DestDir.size());
    // The tree is opened by the first move and kept for the later ones.
    if (!Tree.IsOpen() && !Tree.Open(DestDir, 0))
        return {};
    // Its folders are as private as the folder the entry leaves.
    const TCopyTree::MakeRule rule = [&folder](const QString&) {
        DosNewFolder bits;
        bits.Permissions = folder.Permissions;
        bits.Group = folder.Group;
        bits.HasGroup = true;
        return bits;
    };
    const auto to = Tree.Reach(dir, &rule, true, false);
    if (to == nullptr)
        return {};
    if (!DosMoveEntryIn(folder, name, *to, name, refuse))
        return {};
    return dir + name;
}
