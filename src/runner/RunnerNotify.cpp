// The notification sent after an unattended run: its one line, handed to pelkano-notify.
#include "runner/RunnerNotify.h"

#include "base/Format.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"
#include "runner/RunnerTexts.h"
#include "store/RunRecord.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

// The helper waits five seconds at most for the notification service's answer.
constexpr int HelperTimeoutMs = 10000;

} // namespace

// The code picks the sentence; `left` and `kind` matter only for RunExitNotSaved, and `destDir`
// only for RunExitNotReady.
QString NotifyCauseText(int code, qint64 left, TNotifyKind kind, const QString& destDir) {
    const QString count = FormatThousands(left);
    switch (code) {
    case RunExitSaved:
        return {};
    case RunExitNotSaved:
        // Only exactly 1 takes the singular, in both languages; 0 reads as a plural.
        if (kind == TNotifyKind::Restore)
            return left == 1 ? LangText("1 fichier non restauré", "1 file not restored")
                             : count + LangText(" fichiers non restaurés", " files not restored");
        if (kind == TNotifyKind::Verify)
            return left == 1 ? LangText("1 différence trouvée", "1 difference found")
                             : count + LangText(" différences trouvées", " differences found");
        return left == 1 ? LangText("1 fichier non sauvegardé", "1 file not saved")
                         : count + LangText(" fichiers non sauvegardés", " files not saved");
    case RunExitInvalid:
        return LangText("exécution impossible", "could not run");
    case RunExitOtherInstance:
        return LangText("Pelkano était ouvert", "Pelkano was open");
    case RunExitNotReady: {
        // The disk as the user knows it, by its host folder, rather than by a drive letter.
        const DosDriveInfo drive = DosDriveOf(destDir);
        // The drive has a host folder but is not ready, so that folder is what to name.
        if (drive.Mapped && !drive.Ready)
            return LangText("disque de sauvegarde inaccessible: ", "backup disk not reachable: ") +
                   PrintableText(DosNameFromHost(drive.Folder));
        // Without a mapping there is no host folder to show, and the drive's own name has to do.
        if (!drive.Name.isEmpty() && !drive.Mapped)
            return LangText("disque de sauvegarde inaccessible: ", "backup disk not reachable: ") +
                   LangText("lecteur ", "drive ") + PrintableText(drive.Name) +
                   LangText(" absent de dosdevices/", " not in dosdevices/");
        // What remains is a ready drive, or a path for which no drive name was found: the fault
        // lies with the destination itself, so its DOS path is given, followed by the host folder
        // when there is one.
        QString text =
            LangText("destination inaccessible: ", "destination not reachable: ") + PrintableText(destDir);
        if (drive.Mapped)
            text += " (" + PrintableText(DosNameFromHost(drive.Folder)) + ")";
        return text;
    }
    // An unexpected code is still shown by its number, so that only RunExitSaved gives an empty
    // text.
    default:
        return LangText("code de sortie ", "exit code ") + QString::number(code);
    }
}

// ExeDir must be set before this is called, as RunnerMain does. The kind is fixed to Run because
// RunnerMain records neither checks nor restores.
void RecordRunEnd(const QString& procedure, int code, qint64 left, const QString& destDir) {
    TRunRecord record;
    record.Ended = QDateTime::currentDateTimeUtc();
    record.Code = code;
    // Success needs its own words here, since NotifyCauseText returns nothing for it.
    record.Text = code == RunExitSaved ? LangText("tout a été sauvegardé", "all files saved")
                                       : NotifyCauseText(code, left, TNotifyKind::Run, destDir);
    record.Folder = ExeDir;
    (void)WriteRunRecord(procedure, record);
}

// Blocks the caller until the helper ends or a wait runs out. The body travels as a single
// argument without a shell, so spaces and quotes in it cannot break the helper's rule of exactly
// one argument.
TNotifySent SendDesktopNotification(const QString& body, QString& error) {
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty())
        return TNotifySent::NoBus;
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + "/pelkano-notify", {body});
    // Fails when the helper is missing or cannot be executed, for instance; the reason then comes
    // from QProcess, as no helper ran to print one.
    if (!helper.waitForStarted(HelperTimeoutMs)) {
        error = "pelkano-notify: " + helper.errorString();
        return TNotifySent::Failed;
    }
    if (!helper.waitForFinished(HelperTimeoutMs)) {
        helper.kill();
        // Waits for the killed process to be gone, so that QProcess is not destroyed while it
        // still runs.
        helper.waitForFinished(HelperTimeoutMs);
        error =
            LangText("pas de réponse du service de notification", "no answer from the notification service");
        return TNotifySent::Failed;
    }
    // The exit code means something only after a normal exit; a crashed helper counts as failed.
    if (helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0)
        return TNotifySent::Sent;
    // The helper prints its reason in UTF-8 with a newline at the end, which trimmed() drops.
    error = QString::fromUtf8(helper.readAllStandardError()).trimmed();
    return TNotifySent::Failed;
}
