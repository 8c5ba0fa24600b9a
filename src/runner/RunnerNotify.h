#pragma once
// The desktop notification of an unattended run or check that did not end well: one line,
// the procedure's name and the cause, sent to the notification service of the desktop
// session's bus.

#include <QString>
#include <QtGlobal>

// What ended: a run, a check of a backup, or a restore.
enum class TNotifyKind { Run, Verify, Restore };

// The cause of an exit code other than 0 in a few words ("3 files not saved", "backup disk
// not reachable: /media/you/BACKUP", "Pelkano was open"); `left` is the number of files not saved, of the
// differences a check found or of the files not restored, and `destDir` the procedure's
// destination.
QString NotifyCauseText(int code, qint64 left, TNotifyKind kind, const QString& destDir);

// Records how the unattended run of `procedure` on the program folder ExeDir ended (its
// exit code, the cause as above), for the Schedule window; a record that cannot be
// written changes nothing of the run.
void RecordRunEnd(const QString& procedure, int code, qint64 left, const QString& destDir);

enum class TNotifySent {
    NoBus, // DBUS_SESSION_BUS_ADDRESS names no bus: nothing was tried
    Sent,
    Failed, // the bus or its notification service did not take it (why in `error`)
};

// Sends one notification, "Pelkano" over the line `body`, through org.freedesktop.Notifications on
// the bus DBUS_SESSION_BUS_ADDRESS names, by the helper pelkano-notify beside this
// program: the run loads no D-Bus library of its own (it runs in as little memory as
// before). Waits a few seconds at most.
TNotifySent SendDesktopNotification(const QString& body, QString& error);
