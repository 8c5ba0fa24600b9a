// pelkano-notify: shows the one line of its command line as a desktop notification, on the
// session bus DBUS_SESSION_BUS_ADDRESS names. Started by pelkano-run --notify; exit code 0
// when the notification service took it, 1 (why on standard error) when not, 2 for a
// command line without exactly one line.
#include "runner/DesktopNotify.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 1) {
        std::fputs("usage: pelkano-notify LINE\n", stderr);
        return 2;
    }
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QString error = QStringLiteral("DBUS_SESSION_BUS_ADDRESS is not set");
    if (!address.isEmpty() && SendDesktopNotification(address, args.first(), error))
        return 0;
    std::fputs((error + '\n').toUtf8().constData(), stderr);
    return 1;
}
