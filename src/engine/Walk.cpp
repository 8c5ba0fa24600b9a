// The command walk: the source directory, then every directory found, level by level,
// through the work queue lstDir.
#include "engine/Walk.h"

#include "platform/MsgBox.h"
#include "platform/ProgramEnd.h"
#include "shell/Format.h"
#include "shell/Texts.h"
#include "store/ParFile.h"

#include <QLabel>
#include <optional>

bool IsFileSelected(int attr, bool modifiedOnly, bool saveAll) {
    if (attr & (faDirectory | faVolumeID))
        return false;
    return !modifiedOnly || saveAll || (attr & faArchive);
}

namespace {

void SetCaption(QLabel* label, const QString& text) {
    if (label)
        label->setText(text);
}

[[noreturn]] void InvalidDirectory(const QString& dir) {
    ShowMessage(MsgKind::Error,
                LangText("Erreur paramètres de sauvegarde: Répertoire invalide:",
                         "Parameter error: Invalid directory:") +
                    "\r\n" + dir,
                MsgButtons::Ok);
    ProgramEnd();
}

// The folders a run writes to, as host folders: the destination directory and the folder
// of this command's copies. The latter is looked up again until it exists, since the
// command's first copy creates it.
struct TOwnFolders {
    QString CopiesFolder;
    std::optional<DosFileId> Dest;
    std::optional<DosFileId> Copies;

    bool IsCopies(const DosFileId& id) {
        if (!Copies) {
            DosFileId found;
            if (DosGetFileId(CopiesFolder, found))
                Copies = found;
        }
        return Copies && *Copies == id;
    }
    bool Holds(const DosFileId& id) { return (Dest && *Dest == id) || IsCopies(id); }
};

} // namespace

void RunCommand(TRunContext& ctx, const QString& commandLine) {
    TRunState& state = ctx.State;
    const QString source = DirForPaths(CmdLineSource(commandLine));
    const bool subDirs = IsYes(FlagToYesNo(CmdLineSubDirFlag(commandLine)));
    const bool modifiedOnly = IsYes(FlagToYesNo(CmdLineArcOnlyFlag(commandLine)));

    SetCaption(ctx.lblSourcePath, source);
    SetCaption(ctx.lblIncludeSubDir, YesNoText(subDirs));
    SetCaption(ctx.lblArcFilesOnly, YesNoText(modifiedOnly));

    ctx.lstDiscardIn.Clear();
    ctx.lstDiscardOut.Clear();
    ctx.lstDir.Clear();
    ctx.ForcedFolder.clear();
    ctx.Folders.Source.Close();
    ctx.Folders.Target.Close();
    ctx.lstDiscardIn.SetCapacity(DiscardListCapacity);
    ctx.lstDiscardOut.SetCapacity(DiscardListCapacity);
    ProcessEvents();

    ctx.lstDir.Add(source);
    state.FileCount = 0;
    state.TotalBytes = 0;
    ShowProgress(0, 0);

    TOwnFolders own{DestinationPath(source, state.CurDestDir), {}, {}};
    DosFileId id;
    if (DosGetFileId(state.CurDestDir, id))
        own.Dest = id;
    // A source that is itself the folder of its copies would be copied onto itself.
    if (DosGetFileId(source, id) && own.IsCopies(id))
        ctx.lstDir.Clear();

    while (!ctx.lstDir.IsEmpty()) {
        const QString dir = ctx.lstDir[0];
        ctx.lstDir.Delete(0);
        DosFind find;
        DosDirEntry entry;
        DosFindStatus status = find.FindFirst(dir + "*.*", faAnyFile, entry);
        for (; status == DosFindStatus::Found; status = find.FindNext(entry)) {
            if (entry.Attr & faDirectory) {
                if (!subDirs || entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."))
                    continue;
                // Never descend into the run's own copies.
                if (own.Holds(entry.Id))
                    continue;
                const QString subDir = dir + entry.Name + '\\';
                if (!ctx.lstDir.Add(subDir))
                    InvalidDirectory(subDir); // a folder left out would go unsaved unnoticed
            } else if (IsFileSelected(entry.Attr, modifiedOnly, state.OptSaveAll)) {
                BackupFile(ctx, dir + entry.Name, state.CurDestDir, entry.Size);
            }
        }
        if (status == DosFindStatus::Failed)
            InvalidDirectory(dir);
    }
    FlushPendingClears(ctx.Pending);
    // Folders are held only while the command runs.
    ctx.Folders.Source.Close();
    ctx.Folders.Target.Close();
    FlushProgress();
}
