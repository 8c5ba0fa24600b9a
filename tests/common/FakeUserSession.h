#pragma once
// A user session of the test's own: the user's configuration and state folders in a fresh
// folder (XDG_CONFIG_HOME, XDG_STATE_HOME), and in place of `systemctl --user` a user
// manager that keeps its timers in memory and records every call, so that no test reaches
// the real one.

#include "platform/Systemctl.h"

#include <QFile>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

class FakeUserSession {
public:
    explicit FakeUserSession(bool managerRuns = true) : ManagerRuns(managerRuns) {
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            Saved.append({variable, qgetenv(variable), qEnvironmentVariableIsSet(variable)});
        }
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(State()));
        SystemctlSetRunner([this](const QStringList& args) { return Answer(args); });
    }
    ~FakeUserSession() {
        SystemctlSetRunner({});
        for (const SavedVariable& v : Saved) {
            if (v.Set)
                qputenv(v.Name, v.Value);
            else
                qunsetenv(v.Name);
        }
    }
    FakeUserSession(const FakeUserSession&) = delete;
    FakeUserSession& operator=(const FakeUserSession&) = delete;

    QString Config() const { return Root.path() + "/config/"; }
    QString State() const { return Root.path() + "/state/"; }
    QString Units() const { return Config() + "systemd/user/"; }

    bool ManagerRuns;
    QString FailVerb;         // the verb (enable, restart, ...) that fails when given
    QList<QStringList> Calls; // every call's arguments, without --user
    QSet<QString> Enabled, Active;
    QString NextRun = "Tue 2027-01-05 21:15:00 UTC";

private:
    TSystemctlResult Answer(const QStringList& args) {
        Calls.append(args);
        TSystemctlResult result;
        result.Started = true;
        result.Code = 0;
        if (!ManagerRuns) {
            result.Code = 1;
            result.Out = "offline\n";
            result.Err = "Failed to connect to bus: No medium found\n";
            return result;
        }
        const QString verb = args.value(0);
        const QString unit = args.value(args.size() - 1);
        if (verb == FailVerb) {
            result.Code = 1;
            result.Err = "Failed to " + verb.toUtf8() + " unit: Access denied\n";
            return result;
        }
        if (verb == "is-system-running") {
            result.Out = "running\n";
        } else if (verb == "enable") {
            // As systemd does: a template's instance is enabled from the template's file.
            if (!QFile::exists(Units() + "pelkano-run@.timer")) {
                result.Code = 1;
                result.Err = "Failed to enable unit: Unit file " + unit.toUtf8() + " does not exist.\n";
            } else {
                Enabled.insert(unit);
            }
        } else if (verb == "restart") {
            Active.insert(unit);
        } else if (verb == "disable") {
            Enabled.remove(unit);
            if (args.contains("--now"))
                Active.remove(unit);
        } else if (verb == "show") {
            const bool on = Active.contains(unit);
            result.Out = "UnitFileState=" + QByteArray(Enabled.contains(unit) ? "enabled" : "disabled") +
                         "\nActiveState=" + (on ? "active" : "inactive") +
                         "\nNextElapseUSecRealtime=" + (on ? NextRun.toUtf8() : QByteArray()) + "\n";
        }
        return result;
    }

    struct SavedVariable {
        const char* Name;
        QByteArray Value;
        bool Set;
    };
    QList<SavedVariable> Saved;
    QTemporaryDir Root;
};
