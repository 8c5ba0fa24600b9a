// pelkano-run --notify against a private session bus: the notification service is the
// test's own, which records what it is sent while the real pelkano-run runs.
#include "RunnerFixture.h"

#include "HoldingProcess.h"
#include "base/Texts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QProcessEnvironment>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace {

// A session bus of the test's own, ended with it.
class PrivateBus {
public:
    PrivateBus() {
        Daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (!Daemon.waitForStarted(10000))
            return;
        while (!Daemon.canReadLine() && Daemon.waitForReadyRead(10000)) {
        }
        Address = QString::fromUtf8(Daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        Daemon.kill();
        Daemon.waitForFinished(5000);
    }
    QString Address;

private:
    QProcess Daemon;
};

} // namespace

// The notification service of the desktop: it records the calls it answers, and reads the
// body as markup or not as `Capabilities` says.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString App;
        QString Icon;
        QString Summary;
        QString Body;
    };
    QList<Call> Calls;
    QStringList Capabilities{"body", "body-markup"};

public slots:
    QStringList GetCapabilities() { return Capabilities; }
    uint Notify(const QString& app, uint /*replaces*/, const QString& icon, const QString& summary,
                const QString& body, const QStringList& /*actions*/, const QVariantMap& /*hints*/,
                int /*timeout*/) {
        Calls.append({app, icon, summary, body});
        return uint(Calls.size());
    }
};

namespace {

// The service on a private bus, registered as the desktop's.
struct ServiceOnBus {
    PrivateBus Bus;
    NotificationServer Server;
    bool Ready = false;
    ServiceOnBus() {
        if (Bus.Address.isEmpty())
            return;
        QDBusConnection connection = QDBusConnection::connectToBus(Bus.Address, "notify-test-service");
        Ready = connection.isConnected() &&
                connection.registerObject("/org/freedesktop/Notifications", &Server,
                                          QDBusConnection::ExportAllSlots) &&
                connection.registerService("org.freedesktop.Notifications");
    }
    ~ServiceOnBus() {
        QDBusConnection::connectToBus(Bus.Address, "notify-test-service")
            .unregisterService("org.freedesktop.Notifications");
        QDBusConnection::disconnectFromBus("notify-test-service");
    }
};

} // namespace

class PelkanoNotifyLang : public RunnerFixture {
protected:
    // Runs pelkano-run with the session bus `address` (none when empty), the test's
    // service answering meanwhile.
    ToolRun RunOnBus(const QString& address, const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        if (!address.isEmpty())
            env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        process.setProcessEnvironment(env);
        Start(process, args);
        while (process.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process.waitForFinished(20);
        }
        QCoreApplication::processEvents();
        return WaitForTool(process);
    }
};

// One line, the procedure's name and the cause, for each way a scheduled run or check does
// not end well; nothing when everything was saved or matches, or without --notify.
TEST_F(PelkanoNotifyLang, SendsOneLineWhenTheRunDidNotSaveEverything) {
    ServiceOnBus service;
    ASSERT_TRUE(service.Ready) << "no private bus with the notification service";
    NotificationServer& server = service.Server;
    Drives.MapTo('G', Program + "unplugged");

    const struct Case {
        const char* Name;
        QString Dest;
        QStringList Args;
        int Held;       // files held open for writing by another process
        bool Locked;    // the program holds the program folder
        bool CopyLater; // a copy changed after a first run, for a check
        int Code;
        QString Line; // the one line sent, empty when none is
    } cases[] = {
        {"all saved", "F:\\BACKUP", {"--notify", "Daily"}, 0, false, false, 0, {}},
        {"three files not saved",
         "F:\\BACKUP",
         {"--notify", "Daily"},
         3,
         false,
         false,
         1,
         "Daily: " + LangText("3 fichiers non sauvegardés", "3 files not saved")},
        {"one file not saved",
         "F:\\BACKUP",
         {"--notify", "Daily"},
         1,
         false,
         false,
         1,
         "Daily: " + LangText("1 fichier non sauvegardé", "1 file not saved")},
        {"not saved, without --notify", "F:\\BACKUP", {"Daily"}, 1, false, false, 1, {}},
        {"drive not ready",
         "G:\\BACKUP",
         {"--notify", "Daily"},
         0,
         false,
         false,
         4,
         "Daily: " + LangText("disque de sauvegarde inaccessible: ", "backup disk not reachable: ") +
             Program + "unplugged"},
        {"the program open",
         "F:\\BACKUP",
         {"--notify", "Daily"},
         0,
         true,
         false,
         3,
         "Daily: " + LangText("Pelkano était ouvert", "Pelkano was open")},
        {"no such procedure",
         "F:\\BACKUP",
         {"--notify", "Weekly"},
         0,
         false,
         false,
         2,
         "Weekly: " + LangText("exécution impossible", "could not run")},
        // The stop of a source directory that cannot be listed ends the process inside the run.
        {"a source directory missing",
         "F:\\BACKUP",
         {"--notify", "Broken"},
         0,
         false,
         false,
         2,
         "Broken: " + LangText("exécution impossible", "could not run")},
        {"a check that matches", "F:\\BACKUP", {"--notify", "--verify", "Daily"}, 0, false, false, 0, {}},
        {"a check that finds a difference",
         "F:\\BACKUP",
         {"--notify", "--verify", "Daily"},
         0,
         false,
         true,
         1,
         "Daily: " + LangText("1 différence trouvée", "1 difference found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDrives();
        Source("DATA/A.TXT", "a");
        WriteHostFile(
            Program + "PELKANO.PAR",
            (QStringList{BuildProcedureLine("Daily", c.Dest), BuildCommandLine("C:\\DATA", "1", "1"),
                         BuildProcedureLine("Broken", c.Dest), BuildCommandLine("C:\\NOPE", "1", "1")}
                 .join("\r\n") +
             "\r\n")
                .toLatin1());
        if (c.Args.contains("--verify")) {
            ASSERT_EQ(Run({"Daily"}).Code, 0);
            if (c.CopyLater)
                WriteHostFile(FHost("BACKUP/DATA/A.TXT"), "b");
        }
        std::vector<std::unique_ptr<WriterHolding>> holders;
        for (int i = 0; i < c.Held; ++i) {
            const QString name = QString("DATA/HELD%1.TXT").arg(i);
            Source(name, "held");
            holders.push_back(std::make_unique<WriterHolding>(CHost(name)));
            ASSERT_TRUE(holders.back()->Ready);
        }
        std::unique_ptr<FolderLockHolder> lock;
        if (c.Locked) {
            lock = std::make_unique<FolderLockHolder>(Program);
            ASSERT_TRUE(lock->Ready);
        }
        server.Calls.clear();
        const ToolRun run = RunOnBus(service.Bus.Address, c.Args);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Out.constData() << run.Err.constData();
        EXPECT_FALSE(run.Err.contains(LangText("notification non envoyée", "notification not sent").toUtf8()))
            << run.Err.constData();
        if (c.Line.isEmpty()) {
            EXPECT_TRUE(server.Calls.isEmpty()) << server.Calls.value(0).Summary.toStdString();
            continue;
        }
        ASSERT_EQ(server.Calls.size(), 1);
        EXPECT_EQ(server.Calls[0].App, "Pelkano");
        EXPECT_EQ(server.Calls[0].Icon, "pelkano");
        EXPECT_EQ(server.Calls[0].Summary, "Pelkano");
        EXPECT_EQ(server.Calls[0].Body, c.Line);
    }
}

// A procedure's name and a disk's folder holding <, > and & show as they are written: escaped
// for a service that reads the body as markup, as they are for one that does not.
TEST_F(PelkanoNotifyLang, TheBodyIsEscapedForAServiceThatReadsMarkup) {
    ServiceOnBus service;
    ASSERT_TRUE(service.Ready) << "no private bus with the notification service";
    Drives.MapTo('G', Program + "<b>disk</b> & co");
    Source("DATA/A.TXT", "a");
    WriteProcedure("Mail <i>&</i>", "G:\\BACKUP", {{"C:\\DATA", true, true}});
    const QString line =
        "Mail <i>&</i>: " + LangText("disque de sauvegarde inaccessible: ", "backup disk not reachable: ") +
        Program + "<b>disk</b> & co";
    const struct Case {
        const char* Name;
        QStringList Capabilities;
        QString Body;
    } cases[] = {
        {"markup", {"body", "body-markup"}, line.toHtmlEscaped()},
        {"plain text", {"body"}, line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        service.Server.Capabilities = c.Capabilities;
        service.Server.Calls.clear();
        const ToolRun run = RunOnBus(service.Bus.Address, {"--notify", "Mail <i>&</i>"});
        EXPECT_EQ(run.Code, 4) << run.Err.constData();
        ASSERT_EQ(service.Server.Calls.size(), 1) << run.Err.constData();
        EXPECT_EQ(service.Server.Calls[0].Summary, "Pelkano");
        EXPECT_EQ(service.Server.Calls[0].Body, c.Body);
    }
}

// Without a session bus the run prints what it prints without --notify; a bus without a
// notification service costs one line on the error stream, the exit code unchanged.
TEST_F(PelkanoNotifyLang, WithoutBusOrServiceTheRunPrintsAsItDoes) {
    Drives.MapTo('G', Program + "unplugged");
    Source("DATA/A.TXT", "a");
    WriteProcedure("Daily", "G:\\BACKUP", {{"C:\\DATA", true, true}});
    const ToolRun plain = RunOnBus({}, {"Daily"});
    const ToolRun noBus = RunOnBus({}, {"--notify", "Daily"});
    EXPECT_EQ(plain.Code, 4);
    EXPECT_EQ(noBus.Code, 4);
    EXPECT_EQ(noBus.Out, plain.Out);
    EXPECT_EQ(noBus.Err, plain.Err);

    PrivateBus bus;
    ASSERT_FALSE(bus.Address.isEmpty());
    const ToolRun noService = RunOnBus(bus.Address, {"--notify", "Daily"});
    EXPECT_EQ(noService.Code, 4);
    EXPECT_EQ(noService.Out, plain.Out);
    EXPECT_TRUE(noService.Err.startsWith(plain.Err)) << noService.Err.constData();
    EXPECT_TRUE(
        noService.Err.contains(LangText("notification non envoyée", "notification not sent").toUtf8()))
        << noService.Err.constData();
    EXPECT_EQ(noService.Err.count('\n'), plain.Err.count('\n') + 1) << noService.Err.constData();
}

#include "RunnerNotifyTest.moc"
