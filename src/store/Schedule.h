#pragma once
// A procedure's schedule: the systemd user timer that runs pelkano-run on it daily or
// weekly at a time, made from the packaged units (pelkano-run@.service and .timer) and a
// drop-in of its own that holds the time, all in the user's systemd folder; and the cron
// line that stands for it where no user systemd runs. Every call to systemd goes through
// RunSystemctl (platform/Systemctl.h).

#include <QString>
#include <QTime>

enum class TScheduleKind { Off, Daily, Weekly };

struct TSchedule {
    TScheduleKind Kind = TScheduleKind::Off;
    int Weekday = 1; // for a weekly run: 1 Monday to 7 Sunday
    QTime At{2, 30}; // hours and minutes
    bool operator==(const TSchedule&) const = default;
};

// The procedure's name as a unit's instance, by systemd-escape's rules: "/" becomes "-",
// every byte of its UTF-8 form other than a letter or digit of ASCII, ":", "_" or "."
// (and a "." at the start) becomes \xNN ("My backup" gives "My\x20backup").
QString UnitInstanceName(const QString& procedure);
// "pelkano-run@<instance>.timer".
QString TimerUnitName(const QString& procedure);
// A name whose timer's name systemd cannot hold (longer than 255 characters once escaped).
bool FitsUnitName(const QString& procedure);

// The timer's OnCalendar value ("*-*-* 02:30:00", "Mon *-*-* 02:30:00"); empty when off.
QString OnCalendarText(const TSchedule& schedule);
// The schedule a drop-in written by ScheduleDropInText holds; Off for any other text.
TSchedule ScheduleFromDropIn(const QString& text);
QString ScheduleDropInText(const TSchedule& schedule);

// The crontab line of the schedule, as the README gives it ("30 2 * * * pelkano-run
// --wait 600 DAILY"), the name quoted for the shell cron runs it with; empty when off.
QString CronLine(const QString& procedure, const TSchedule& schedule);

// What the user's systemd says of a procedure's timer.
struct TScheduleState {
    bool UserManager = false; // a user systemd answers
    TSchedule Schedule;       // as the drop-in holds it
    bool On = false;          // the timer is enabled and waiting
    QString NextRun;          // the manager's text of its next run, when on
};
TScheduleState ReadScheduleState(const QString& procedure);

// Writes the schedule and makes the timer follow it: the packaged units into the user's
// folder when they are not there yet (the user's own copies are kept), the drop-in with
// the time, then a reload and the timer enabled and started. Off disables and stops the
// timer and removes the drop-in. False, with why in `error`, when a step failed.
bool ApplySchedule(const QString& procedure, const TSchedule& schedule, QString& error);

// The folder of the user's units: ${XDG_CONFIG_HOME:-~/.config}/systemd/user/.
QString UserUnitFolder();
// The drop-in that holds the procedure's time.
QString ScheduleDropInPath(const QString& procedure);
