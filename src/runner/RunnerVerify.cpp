// The unattended check of a backup: the destination reached without making anything, the
// comparison, its findings and its summary.
#include "runner/RunnerVerify.h"

#include "base/Format.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "engine/FailText.h"
#include "engine/RunStart.h"
#include "engine/VerifyRun.h"
#include "platform/DosEntry.h"
#include "platform/DosFolder.h"
#include "platform/DosPath.h"
#include "runner/RunnerDisplay.h"
#include "runner/RunnerTexts.h"
#include "store/ParFile.h"

#include <QElapsedTimer>

#include <cerrno>

namespace {

constexpr const char* Name = "pelkano-run: ";

// The destination folder as it stands: never made, never written.
bool DestinationThere(const QString& destDir, TStartCheck& check) {
    if (!DosDriveOf(destDir).Ready)
        errno = ENODEV;
    else if (DosFolder folder; DosOpenFolder(destDir, folder))
        return true;
    check = {TStartFault::NotReady, destDir, SystemFailure()};
    return false;
}

QString ReasonText(const TFailReason& why, bool isFolder) {
    if (why.Cause == TFailCause::Changed)
        return LangText("modifié pendant la comparaison", "changed while it was compared");
    return FailReasonText(why, isFolder);
}

} // namespace

QString VerifyFindingText(const TVerifyFinding& finding) {
    switch (finding.Kind) {
    case TVerifyKind::Missing:
        return LangText("Absent: ", "Missing: ") + PrintableText(finding.Source);
    case TVerifyKind::NoFolder:
        return LangText("Dossier absent: ", "Missing folder: ") + PrintableText(finding.Source);
    case TVerifyKind::Different:
        return LangText("Différent: ", "Different: ") + PrintableText(finding.Source);
    case TVerifyKind::OtherLink:
        return LangText("Lien vers une autre cible: ", "Link with another target: ") +
               PrintableText(finding.Source);
    case TVerifyKind::Extra:
        return LangText("En trop: ", "Extra: ") + PrintableText(finding.Copy);
    case TVerifyKind::Replaced:
        return LangText("Remplacés, mis de côté: ", "Replaced, kept aside: ") + PrintableText(finding.Copy);
    case TVerifyKind::NotCompared:
        break;
    }
    return LangText("Non comparé: ", "Not compared: ") + PrintableText(finding.Source) + ": " +
           ReasonText(finding.Why, finding.Source.endsWith('\\'));
}

int VerifyProcedureUnattended(const TRunnerOutput& output, const TRunnerArgs& args,
                              const TProcedure& procedure) {
    TRunnerDisplay display(output.Out, output.Terminal, output.Columns);
    RunState.CurProcName = args.Name;
    RunState.CurDestDir = DirForPaths(procedure.DestDir);
    display.Line(LangText("Vérification de la procédure ", "Verifying procedure ") +
                 PrintableText(args.Name) + " - " +
                 LangText("Répertoire destination: ", "Destination directory: ") +
                 PrintableText(RunState.CurDestDir) + " - " +
                 (args.Quick ? LangText("taille et attribut archive", "size and archive attribute")
                             : LangText("contenu octet par octet", "content byte for byte")) +
                 (args.Extra ? LangText(", copies de fichiers supprimés", ", copies of deleted files") : ""));

    // As a simulated run checks it: nothing is made, the destination folder included.
    TStartCheck check = CheckRunStart(procedure, true);
    if (check.Fault == TStartFault::None && !procedure.Commands.isEmpty())
        DestinationThere(RunState.CurDestDir, check);
    if (check.Fault != TStartFault::None) {
        display.LineTo(output.Err, Name + StartFaultText(check));
        return check.Fault == TStartFault::NotReady ? RunExitNotReady : RunExitInvalid;
    }

    QElapsedTimer took;
    took.start();
    TVerifyOptions options;
    options.Quick = args.Quick;
    options.Extra = args.Extra;
    // The check works on its own thread; this one takes the signals meanwhile.
    TVerifyRun verify(procedure, options);
    verify.SetDisplay(&display);
    QObject::connect(&verify, &TVerifyRun::Found, &verify,
                     [&display](const TVerifyFinding& found) { display.Line(VerifyFindingText(found)); });
    verify.Start();
    verify.WaitForEnd();
    const TVerifyResult& result = verify.Result();
    display.Finish();
    if (!result.Unlisted.isEmpty()) {
        display.LineTo(
            output.Err,
            Name + PrintableText(QString(InvalidDirectoryText(result.Unlisted)).replace("\r\n", " ")));
        return RunExitInvalid;
    }
    display.Line(LangText("Fichiers vérifiés: ", "Verified files: ") + FormatThousands(result.Files) + " - " +
                 FormatSize(result.Bytes) + " - " + LangText("différences: ", "differences: ") +
                 FormatThousands(result.Findings) + " - " + LangText("durée: ", "time: ") +
                 FormatDuration(took.elapsed()));
    if (output.Outcome)
        output.Outcome->Left = result.Findings;
    return result.Findings == 0 ? RunExitSaved : RunExitNotSaved;
}
