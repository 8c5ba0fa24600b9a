// The notification sent after an unattended run: its one line, and the call through the
// session bus.
#include "runner/RunnerNotify.h"

#include "base/Format.h"
#include "base/Texts.h"
#include "platform/DosPath.h"
#include "runner/RunnerTexts.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

// The answer of a notification service that does not answer is not waited for longer:
// the run is over, and its output says everything already.
constexpr int NotifyTimeoutMs = 5000;

} // namespace

QString NotifyCauseText(int code, qint64 left, bool verify, const QString& destDir) {
    const QString count = FormatThousands(left);
    switch (code) {
    case RunExitSaved:
        return {};
    case RunExitNotSaved:
        if (verify)
            return left == 1 ? LangText("1 différence trouvée", "1 difference found")
                             : count + LangText(" différences trouvées", " differences found");
        return left == 1 ? LangText("1 fichier non sauvegardé", "1 file not saved")
                         : count + LangText(" fichiers non sauvegardés", " files not saved");
    case RunExitInvalid:
        return LangText("procédure, fichier de paramètres ou ligne de commande invalide",
                        "invalid procedure, parameter file or command line");
    case RunExitOtherInstance:
        return LangText("Pelkano était ouvert", "Pelkano was open");
    case RunExitNotReady: {
        const DosDriveInfo drive = DosDriveOf(destDir);
        if (!drive.Name.isEmpty() && !drive.Ready)
            return LangText("lecteur ", "drive ") + PrintableText(drive.Name) +
                   LangText(" non prêt", " not ready");
        return LangText("destination inaccessible: ", "destination not reachable: ") + PrintableText(destDir);
    }
    default:
        return LangText("code de sortie ", "exit code ") + QString::number(code);
    }
}

TNotifySent SendDesktopNotification(const QString& summary, QString& error) {
    // Only the bus the session names: no bus is started or looked for elsewhere.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return TNotifySent::NoBus;
    const QString connectionName = QStringLiteral("pelkano-run-notify");
    TNotifySent sent = TNotifySent::Failed;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        if (!bus.isConnected()) {
            error = bus.lastError().message();
        } else {
            QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                               "/org/freedesktop/Notifications",
                                                               "org.freedesktop.Notifications", "Notify");
            QVariantMap hints;
            hints.insert("desktop-entry", QStringLiteral("org.pelkano.pelkano"));
            call << QStringLiteral("Pelkano") << 0u << QString() << summary << QString() << QStringList()
                 << hints << -1;
            const QDBusMessage reply = bus.call(call, QDBus::Block, NotifyTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage)
                sent = TNotifySent::Sent;
            else
                error = reply.errorMessage();
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return sent;
}
