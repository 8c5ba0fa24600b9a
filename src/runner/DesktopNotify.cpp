// The desktop notification through the session bus.
#include "runner/DesktopNotify.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace {

// A notification service that does not answer is not waited for longer: the run is over,
// and its output has said everything already.
constexpr int NotifyTimeoutMs = 5000;

constexpr const char* Service = "org.freedesktop.Notifications";
constexpr const char* Path = "/org/freedesktop/Notifications";

// Whether the service reads the body as markup. A service that does not say is taken to
// read it so: an escaped text then shows as typed, and no name turns into markup.
bool ReadsBodyMarkup(QDBusConnection& bus) {
    const QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, "GetCapabilities");
    const QDBusMessage reply = bus.call(call, QDBus::Block, NotifyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return true;
    return reply.arguments().first().toStringList().contains("body-markup");
}

} // namespace

bool SendDesktopNotification(const QString& busAddress, const QString& line, QString& error) {
    const QString connectionName = QStringLiteral("pelkano-notify");
    bool sent = false;
    {
        // Only the bus given: none is started or looked for elsewhere.
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName);
        if (!bus.isConnected()) {
            error = bus.lastError().message();
        } else {
            // The line's <, > and & are the text's own (a procedure or a folder named so).
            const QString body = ReadsBodyMarkup(bus) ? line.toHtmlEscaped() : line;
            QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, "Notify");
            QVariantMap hints;
            hints.insert("desktop-entry", QStringLiteral("org.pelkano.pelkano"));
            // The program's icon as the desktop entry names it (Icon=pelkano).
            call << QStringLiteral("Pelkano") << 0u << QStringLiteral("pelkano") << QStringLiteral("Pelkano")
                 << body << QStringList() << hints << -1;
            const QDBusMessage reply = bus.call(call, QDBus::Block, NotifyTimeoutMs);
            sent = reply.type() == QDBusMessage::ReplyMessage;
            if (!sent)
                error = reply.errorMessage();
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return sent;
}
