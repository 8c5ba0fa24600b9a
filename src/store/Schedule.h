#pragma once
// A procedure's schedule: the systemd user timer that runs pelkano-run on it daily or
// weekly at a time, made from the packaged units (pelkano-run@.service and .timer) and two
// drop-ins of its own, all in the user's systemd folder: the timer's holds the time, the
// service's the program folder whose procedure runs and the pelkano-run of that program;
// and the cron line that stands for it where no user systemd runs. Every call to systemd
// goes through RunSystemctl (platform/Systemctl.h).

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

// The pelkano-run that runs the procedures of the program folder `folder` (host form,
// ending with "/"): the one beside the program, of its language first, else the one on the
// PATH, else its bare name (for systemd's and cron's own search). A path systemd refuses
// for an executable (quotes, backslashes, control characters) is passed over.
QString ScheduledRunProgram(const QString& folder);

// `value` as one word of an ExecStart= line that systemd reads back exactly: in double
// quotes, backslashes, quotes and control characters escaped, "%" as "%%", "$" as "$$".
QString ExecStartWord(const QString& value);
// The service's drop-in: the packaged ExecStart= emptied and set to the scheduled
// pelkano-run with --folder and the packaged options, on the procedure of that folder.
QString ServiceDropInText(const QString& procedure, const QString& folder);
// The program folder a drop-in written by ServiceDropInText runs on; empty for any other
// text.
QString FolderFromServiceDropIn(const QString& text);

// The crontab line of the schedule ("30 2 * * * /opt/pelkano/pelkano-run --folder
// /opt/pelkano/ --wait 600 DAILY"), every word quoted for the shell cron runs it with;
// empty when off, or when a value holds a line break (which no crontab line can hold).
QString CronLine(const QString& procedure, const QString& folder, const TSchedule& schedule);

// What the user's systemd says of a procedure's timer.
struct TScheduleState {
    bool UserManager = false; // a user systemd answers
    TSchedule Schedule;       // as the drop-in holds it
    bool On = false;          // the timer is enabled and waiting
    QString NextRun;          // the manager's text of its next run, when on
    QString Folder;           // the program folder the service's drop-in runs on
};
TScheduleState ReadScheduleState(const QString& procedure);

// Writes the schedule of the procedure of the program folder `folder` and makes the timer
// follow it: the packaged units into the user's folder when they are not there yet (the
// user's own copies are kept), the drop-ins with the time and the folder, then a reload
// and the timer enabled and started. Off disables and stops the timer and removes both
// drop-ins. False, with why in `error`, when a step failed.
bool ApplySchedule(const QString& procedure, const QString& folder, const TSchedule& schedule,
                   QString& error);

// The folder of the user's units: ${XDG_CONFIG_HOME:-~/.config}/systemd/user/.
QString UserUnitFolder();
// The drop-in that holds the procedure's time.
QString ScheduleDropInPath(const QString& procedure);
// The drop-in that holds the program folder the procedure's run works on.
QString ServiceDropInPath(const QString& procedure);
