// The unattended check of a backup: the destination reached without making anything, the
// comparison, its findings and its summary.
#include "runner/RunnerVerify.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "engine/FailText.h"
#include "engine/RunStart.h"
#include "engine/VerifyRun.h"
#include "engine/VerifyText.h"
#include "runner/RunnerDisplay.h"
#include "runner/RunnerTexts.h"
#include "store/ParFile.h"

#include <QElapsedTimer>

namespace {
// Runs the comparison of a procedure's copies with their sources from start to exit code. The
// start check comes first and can end the run, then a worker thread compares while this one waits,
// and findings are printed as they are signalled. The result is read only after the wait, for the
// summary and for the count left to the caller.
constexpr const char* Name = "pelkano-run: ";
} // namespace

int VerifyProcedureUnattended(const TRunnerOutput& output, const TRunnerArgs& args,
                              const TProcedure& procedure) {
    TRunnerDisplay display(output.Out, output.Terminal, output.Columns);
    RunState.CurProcName = args.Name;
    // Set before the start check, because the desktop notification sent at the end names this
    // directory, also when the check fails.
    RunState.CurDestDir = DirForPaths(procedure.DestDir);
    display.Line(LangText("Vérification de la procédure ", "Verifying procedure ") +
                 PrintableText(args.Name) + " - " +
                 LangText("Répertoire destination: ", "Destination directory: ") +
                 PrintableText(RunState.CurDestDir) + " - " +
                 (args.Quick ? LangText("taille et attribut archive", "size and archive attribute")
                             : LangText("contenu octet par octet", "content byte for byte")) +
                 (args.Extra ? LangText(", copies de fichiers supprimés", ", copies of deleted files") : ""));

    const TStartCheck check = CheckVerifyStart(procedure);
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
    // Connected before Start so that no finding is missed. With verify as the context, the lambda
    // runs on the thread verify belongs to, and the connection ends with verify, which is
    // destroyed before display.
    QObject::connect(&verify, &TVerifyRun::Found, &verify,
                     [&display](const TVerifyFinding& found) { display.Line(VerifyFindingText(found)); });
    verify.Start();
    verify.WaitForEnd();
    const TVerifyResult& result = verify.Result();
    display.Finish();
    // A directory that could not be listed leaves the comparison incomplete, so no totals are
    // printed and the outcome's count is left untouched.
    if (!result.Unlisted.isEmpty()) {
        display.LineTo(
            output.Err,
            Name + PrintableText(QString(InvalidDirectoryText(result.Unlisted)).replace("\r\n", " ")));
        return RunExitInvalid;
    }
    display.Line(VerifyTotalsText(result) + " - " + LangText("durée: ", "time: ") +
                 FormatDuration(took.elapsed()));
    // The outcome is optional. When given, its count feeds the text of the final notification.
    if (output.Outcome)
        output.Outcome->Left = result.Findings;
    return result.Findings == 0 ? RunExitSaved : RunExitNotSaved;
}
