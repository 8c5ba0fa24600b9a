// The desktop notification through the session bus.
#include "runner/DesktopNotify.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

// A notification service that does not answer is not waited for longer: the run is over,
// and its output has said everything already.
constexpr int NotifyTimeoutMs = 5000;

} // namespace

bool SendDesktopNotification(const QString& busAddress, const QString& summary, QString& error) {
    const QString connectionName = QStringLiteral("pelkano-notify");
    bool sent = false;
    {
        // Only the bus given: none is started or looked for elsewhere.
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName);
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
            sent = reply.type() == QDBusMessage::ReplyMessage;
            if (!sent)
                error = reply.errorMessage();
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return sent;
}
