// A procedure's timer: its unit names, its drop-ins, the cron line, and the steps through
// systemctl that make the user's systemd follow it.
#include "store/Schedule.h"

#include "base/Texts.h"
#include "platform/HostFile.h"
#include "platform/Systemctl.h"
#include "platform/UserFolders.h"

#include <QFile>
#include <QStringList>

#include <utility>

namespace {

// Monday comes first: weekday 1 to 7 is the index plus one, both when OnCalendarText writes a day
// and when ScheduleFromDropIn reads it back.
constexpr const char* Days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* Templates[] = {"pelkano-run@.service", "pelkano-run@.timer"};
// systemd's longest unit name.
constexpr qsizetype UnitNameMax = 255;

// "-" is left out on purpose of the kept characters: UnitInstanceName writes "/" as "-", so a real
// "-" has to be escaped to stay distinct from it.
bool KeptInInstance(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '.';
}

// A word as the shell takes it whole: bare when it holds nothing the shell reads, else
// in single quotes.
QString ShellWord(const QString& word) {
    // An empty word is not bare: it has to become '' or the shell would drop the argument.
    bool bare = !word.isEmpty();
    for (const QChar c : word)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !QString("_.:+@-/,").contains(c))
            bare = false;
    if (bare)
        return word;
    // A single quote cannot stand inside single quotes, so the word is closed, the quote escaped
    // and the word opened again: it's becomes 'it'\''s'.
    return "'" + QString(word).replace("'", "'\\''") + "'";
}

// A program systemd starts: it refuses quotes, backslashes and control characters in the
// path of an ExecStart= executable, however they are written.
bool SystemdRuns(const QString& program) {
    for (const QChar c : program)
        if (c == '"' || c == '\'' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// A word the shell takes whole that cron leaves as it is: "%" ends cron's command.
QString CronWord(const QString& word) {
    // The percent signs are escaped after the quoting, because cron reads the line before the
    // shell does: a%b becomes 'a\%b'.
    return ShellWord(word).replace('%', "\\%");
}

// The value of a word ExecStartWord wrote; false for a word it did not write.
bool ReadExecStartWord(const QString& word, QString& value) {
    if (word.size() < 2 || !word.startsWith('"') || !word.endsWith('"'))
        return false;
    value.clear();
    for (qsizetype i = 1; i + 1 < word.size(); ++i) {
        const QChar c = word[i];
        // Null when c is the last character before the closing quote, so that an escape can never
        // take the closing quote as its second half.
        const QChar next = i + 2 < word.size() ? word[i + 1] : QChar();
        if ((c == '%' || c == '$') && next == c) {
            value += c;
            ++i;
        } else if (c == '\\' && (next == '\\' || next == '"')) {
            value += next;
            ++i;
        } else if (c == '\\' && next == 'n') {
            value += '\n';
            ++i;
        } else if (c == '\\' && next == 'x' && i + 4 < word.size()) {
            // Two hexadecimal digits follow the x, and the bound above keeps both before the
            // closing quote. For \x09 a tab is added and i moves on by 3, the loop's own step
            // being the fourth.
            bool read = false;
            value += QChar(word.mid(i + 2, 2).toUShort(&read, 16));
            if (!read)
                return false;
            i += 3;
        } else if (c == '\\' || c == '"' || c == '%' || c == '$') {
            // ExecStartWord doubles or escapes these characters, so one standing alone shows that
            // the word came from elsewhere.
            return false;
        } else {
            value += c;
        }
    }
    return true;
}

// The words of an ExecStart= value ExecStartWord wrote: bare ones, or in double quotes.
QStringList ExecStartWords(const QString& line) {
    QStringList words;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        qsizetype end = i;
        if (line[i] == '"') {
            // The character after a backslash is stepped over, so an escaped quote does not end
            // the word. In an unclosed word, end may pass the end of the line; mid() then takes
            // what is there and the outer loop stops.
            for (++end; end < line.size() && line[end] != '"'; ++end)
                if (line[end] == '\\')
                    ++end;
            ++end;
        } else {
            while (end < line.size() && line[end] != ' ')
                ++end;
        }
        words.append(line.mid(i, end - i));
        i = end;
    }
    return words;
}

QString StepError(const QString& step, const TSystemctlResult& result) {
    const QString why = QString::fromUtf8(result.Err).trimmed();
    // The reason is, in this order, that systemctl did not start, its exit code when it wrote no
    // error text, or else that text: "systemctl --user daemon-reload: exit code 1".
    return "systemctl --user " + step + ": " +
           (!result.Started ? LangText("ne répond pas", "does not answer")
            : why.isEmpty() ? LangText("code de sortie ", "exit code ") + QString::number(result.Code)
                            : why);
}

// Succeeds only on exit code 0, and touches error only on failure, so that steps chained with &&
// leave the message of the one that stopped them.
bool Step(const QStringList& args, QString& error) {
    const TSystemctlResult result = RunSystemctl(args);
    if (result.Started && result.Code == 0)
        return true;
    error = StepError(args.join(' '), result);
    return false;
}

// The packaged units, in the user's folder unless a copy is there already.
bool WriteTemplates(QString& error) {
    for (const char* name : Templates) {
        const QString target = UserUnitFolder() + name;
        // A copy already there stays as it is; its contents are not compared with the packaged
        // unit.
        if (HostFileExists(target))
            continue;
        QFile packaged(QString(":/units/") + name);
        if (!packaged.open(QIODevice::ReadOnly) || !HostWriteFileAtomic(target, packaged.readAll())) {
            error = LangText("impossible d'écrire ", "cannot write ") + target;
            return false;
        }
    }
    return true;
}

} // namespace

// Works on the UTF-8 bytes, so the result is plain ASCII: "é" becomes \xc3\xa9, "a/b" becomes a-b
// and "a-b" becomes a\x2db. A dot is escaped only in first place.
QString UnitInstanceName(const QString& procedure) {
    const QByteArray bytes = procedure.toUtf8();
    QString instance;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '/')
            instance += '-';
        else if (KeptInInstance(c) && !(i == 0 && c == '.'))
            instance += QLatin1Char(c);
        else
            instance += QString::asprintf("\\x%02x", unsigned(uchar(c)));
    }
    return instance;
}

QString TimerUnitName(const QString& procedure) {
    return "pelkano-run@" + UnitInstanceName(procedure) + ".timer";
}

bool FitsUnitName(const QString& procedure) {
    // The length is taken after escaping: of the 255 characters, "pelkano-run@" and ".timer" take
    // 18, which leaves 237, and an "é" uses 8 of them.
    return !procedure.isEmpty() && TimerUnitName(procedure).size() <= UnitNameMax;
}

QString OnCalendarText(const TSchedule& schedule) {
    const QString at = schedule.At.toString("hh:mm") + ":00";
    switch (schedule.Kind) {
    case TScheduleKind::Daily:
        return "*-*-* " + at;
    case TScheduleKind::Weekly:
        // A weekday out of range is brought to the nearest valid one, so the index stays within
        // Days: 0 gives Mon and 9 gives Sun. Weekday 3 at 07:30 gives "Wed *-*-* 07:30:00".
        return QString(Days[qBound(1, schedule.Weekday, 7) - 1]) + " *-*-* " + at;
    case TScheduleKind::Off:
        break;
    }
    // Off has no calendar text; ApplySchedule deals with Off before it writes any drop-in.
    return {};
}

QString ScheduleDropInText(const TSchedule& schedule) {
    // The empty OnCalendar= drops the packaged timer's own "daily".
    return "# Written by Pelkano's Schedule window: the time of this procedure's backup.\n"
           "[Timer]\nOnCalendar=\nOnCalendar=" +
           OnCalendarText(schedule) + "\n";
}

// Reads back only the forms OnCalendarText writes; for any other text a default-built TSchedule is
// returned. The last OnCalendar= line wins, which passes over the empty one ScheduleDropInText
// puts first.
TSchedule ScheduleFromDropIn(const QString& text) {
    QString value;
    for (const QString& line : text.split('\n'))
        if (line.startsWith("OnCalendar="))
            value = line.mid(11).trimmed();
    TSchedule schedule;
    QStringList words = value.split(' ', Qt::SkipEmptyParts);
    int weekday = 0;
    // Three words mean a weekday in front. It is taken off once known, so that the date and the
    // time are words 0 and 1 in both forms: "Wed *-*-* 07:30:00" leaves weekday 3 and two words.
    if (words.size() == 3) {
        for (int day = 0; day < 7; ++day)
            if (words[0] == Days[day])
                weekday = day + 1;
        if (weekday == 0)
            return schedule;
        words.removeFirst();
    }
    const QTime at = QTime::fromString(words.value(1), "hh:mm:ss");
    // value(1) gives an empty text when the word is missing, hence an invalid time, and the size
    // is tested before words[0] is read. Seconds other than 00 are refused because TSchedule is
    // written to the minute.
    if (words.size() != 2 || words[0] != "*-*-*" || !at.isValid() || at.second() != 0)
        return schedule;
    schedule.Kind = weekday == 0 ? TScheduleKind::Daily : TScheduleKind::Weekly;
    schedule.Weekday = weekday == 0 ? 1 : weekday;
    schedule.At = at;
    return schedule;
}

QString ScheduledRunProgram(const QString& folder) {
    // The program of each language has its run beside it: pelkano-run-fr beside
    // pelkano-fr where both languages share a folder, pelkano-run in a build's folder.
    QStringList names{LangText("pelkano-run-fr", "pelkano-run")};
    // In English the first name is pelkano-run already, so it is not tried twice.
    if (names[0] != "pelkano-run")
        names.append("pelkano-run");
    for (const QString& name : names) {
        // A program found beside the folder but with a path systemd refuses is passed over, and
        // the search goes on to the next name, then to the PATH.
        QString beside = folder.isEmpty() ? QString() : HostFindProgram(name, {folder});
        if (!beside.isEmpty() && SystemdRuns(beside))
            return beside;
    }
    const QString onPath = HostFindProgram("pelkano-run");
    // The bare name is the last resort, so the result is never empty and the lines built from it
    // always have a command.
    return !onPath.isEmpty() && SystemdRuns(onPath) ? onPath : QStringLiteral("pelkano-run");
}

QString ExecStartWord(const QString& value) {
    // systemd reads the line's backslash escapes, then its "%" specifiers, and at the
    // start its "$" variables, in every word, quoted or not.
    QString word = "\"";
    // Each character is turned on its own into a form ReadExecStartWord undoes, so the two have to
    // change together: 50%\a is written as "50%%\\a".
    for (const QChar c : value) {
        if (c == '\\' || c == '"')
            word += QString('\\') + c;
        else if (c == '%' || c == '$')
            word += QString(2, c);
        else if (c == '\n')
            word += "\\n";
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            word += QString::asprintf("\\x%02x", unsigned(c.unicode()));
        else
            word += c;
    }
    return word + '"';
}

QString ServiceDropInText(const QString& procedure, const QString& folder) {
    // The empty ExecStart= drops the packaged one, which runs the pelkano-run on the PATH
    // on its own default folder. The executable takes "%" specifiers but no variables.
    return "# Written by Pelkano's Schedule window: the program folder whose procedure runs.\n"
           "[Service]\nExecStart=\nExecStart=\"" +
           ScheduledRunProgram(folder).replace('%', "%%") + "\" --folder " + ExecStartWord(folder) +
           " --wait 7200 --notify -- " + ExecStartWord(procedure) + "\n";
}

// The last ExecStart= line wins, as the one before it is the empty reset. The program is quoted,
// so a path with blanks still counts as one word and --folder is the second; a line of another
// shape gives an empty folder.
QString FolderFromServiceDropIn(const QString& text) {
    QStringList words;
    for (const QString& line : text.split('\n'))
        if (line.startsWith("ExecStart="))
            words = ExecStartWords(line.mid(10));
    QString folder;
    if (words.size() < 3 || words[1] != "--folder" || !ReadExecStartWord(words[2], folder))
        return {};
    return folder;
}

QString CronLine(const QString& procedure, const QString& folder, const TSchedule& schedule) {
    if (schedule.Kind == TScheduleKind::Off)
        return {};
    // A line break would end the crontab line and start another.
    for (const QString& value : {procedure, folder})
        if (value.contains('\n') || value.contains('\r'))
            return {};
    // Minute comes before hour, and Sunday is 7: weekly on Sunday at 06:05 starts with "5 6 * *
    // 7". The "--" goes in only before a name starting with "-", which would otherwise read as an
    // option.
    return QString::number(schedule.At.minute()) + ' ' + QString::number(schedule.At.hour()) + " * * " +
           (schedule.Kind == TScheduleKind::Weekly ? QString::number(qBound(1, schedule.Weekday, 7)) : "*") +
           ' ' + CronWord(ScheduledRunProgram(folder)) + " --folder " + CronWord(folder) + " --wait 600 " +
           (procedure.startsWith('-') ? "-- " : "") + CronWord(procedure);
}

QString UserUnitFolder() {
    const QString config = UserConfigFolder();
    // Without a configuration folder this is empty and the drop-in paths built on it are no longer
    // absolute, so ApplySchedule tests it before it writes or removes anything.
    return config.isEmpty() ? QString() : config + "systemd/user/";
}

QString ScheduleDropInPath(const QString& procedure) {
    // systemd reads the .conf files of a folder named after the unit with ".d" added, so this file
    // changes one procedure's timer and leaves the template as it is.
    return UserUnitFolder() + TimerUnitName(procedure) + ".d/pelkano-schedule.conf";
}

QString ServiceDropInPath(const QString& procedure) {
    return UserUnitFolder() + "pelkano-run@" + UnitInstanceName(procedure) +
           ".service.d/pelkano-schedule.conf";
}

TScheduleState ReadScheduleState(const QString& procedure) {
    TScheduleState state;
    const TSystemctlResult running = RunSystemctl({"is-system-running"});
    const QString answer = QString::fromUtf8(running.Out).trimmed();
    // The printed word decides, not the exit code: systemctl also exits with an error code for
    // states such as "degraded", in which timers still work.
    state.UserManager =
        running.Started &&
        QStringList{"initializing", "starting", "running", "degraded", "maintenance"}.contains(answer);
    QByteArray dropIn;
    // The time and the folder come from the drop-ins, so they are known even when no user manager
    // answers.
    if (FitsUnitName(procedure) &&
        HostReadFile(ScheduleDropInPath(procedure), dropIn) == HostReadResult::Read)
        state.Schedule = ScheduleFromDropIn(QString::fromUtf8(dropIn));
    if (FitsUnitName(procedure) && HostReadFile(ServiceDropInPath(procedure), dropIn) == HostReadResult::Read)
        state.Folder = FolderFromServiceDropIn(QString::fromUtf8(dropIn));
    if (!state.UserManager || !FitsUnitName(procedure))
        return state;
    const TSystemctlResult shown =
        RunSystemctl({"show", "--property=UnitFileState,ActiveState,NextElapseUSecRealtime", "--",
                      TimerUnitName(procedure)});
    QString fileState, active;
    for (const QString& line : QString::fromUtf8(shown.Out).split('\n')) {
        // Each property is found by its name, so the order of the answer does not matter; the
        // number given to mid() is the length of that name with its "=".
        if (line.startsWith("UnitFileState="))
            fileState = line.mid(14).trimmed();
        else if (line.startsWith("ActiveState="))
            active = line.mid(12).trimmed();
        else if (line.startsWith("NextElapseUSecRealtime="))
            state.NextRun = line.mid(23).trimmed();
    }
    // Both are needed: an enabled timer that is stopped will not fire now, and a started one that
    // is not enabled will not come back at the next start of the user manager.
    state.On = shown.Started && shown.Code == 0 && fileState == "enabled" && active == "active";
    if (!state.On)
        state.NextRun.clear();
    return state;
}

// Everything that can be refused from the arguments is checked before systemctl or the disk is
// touched. After that the first failing step ends the work with its message in error, and the
// steps already done are not undone.
bool ApplySchedule(const QString& procedure, const QString& folder, const TSchedule& schedule,
                   QString& error) {
    if (!FitsUnitName(procedure)) {
        error = LangText("nom trop long pour un minuteur systemd", "name too long for a systemd timer");
        return false;
    }
    // Only the absolute form with a closing slash is taken, since the folder goes as it stands
    // into the unit's command line.
    if (!folder.startsWith('/') || !folder.endsWith('/')) {
        error = LangText("dossier du programme introuvable: ", "cannot find the program folder: ") + folder;
        return false;
    }
    const QString timer = TimerUnitName(procedure);
    const QString dropIn = ScheduleDropInPath(procedure);
    const QString serviceDropIn = ServiceDropInPath(procedure);
    if (UserUnitFolder().isEmpty()) {
        error = LangText("dossier de configuration introuvable (HOME)", "no configuration folder (HOME)");
        return false;
    }
    if (schedule.Kind == TScheduleKind::Off) {
        // A timer that was never made is off already.
        const TSystemctlResult disabled = RunSystemctl({"disable", "--now", "--", timer});
        // Only a systemctl that could not be started is an error here; its exit code is ignored.
        if (!disabled.Started) {
            error = StepError("disable --now " + timer, disabled);
            return false;
        }
        // The files go after the timer is stopped and before the reload, so that systemd forgets
        // them. Each drop-in's folder is removed with it, but only if it is empty.
        for (const QString& path : {dropIn, serviceDropIn})
            if (!HostRemoveFile(path) || !HostRemoveEmptyFolder(path.left(path.lastIndexOf('/')))) {
                error = LangText("impossible de supprimer ", "cannot remove ") + path;
                return false;
            }
        return Step({"daemon-reload"}, error);
    }
    for (const QString& path : {dropIn, serviceDropIn})
        if (!HostMakeUserFolders(path.left(path.lastIndexOf('/') + 1))) {
            error = LangText("impossible de créer ", "cannot create ") + path.left(path.lastIndexOf('/') + 1);
            return false;
        }
    // The timer's unit is an instance of the template, so the template files have to be in place
    // before the reload and the enable below.
    if (!WriteTemplates(error))
        return false;
    // The folder first: a timer never fires on a procedure of another program folder.
    for (const auto& [path, text] : {std::pair{serviceDropIn, ServiceDropInText(procedure, folder)},
                                     std::pair{dropIn, ScheduleDropInText(schedule)}})
        if (!HostWriteFileAtomic(path, text.toUtf8())) {
            error = LangText("impossible d'écrire ", "cannot write ") + path;
            return false;
        }
    // A timer already waiting takes its new time when it is started again.
    return Step({"daemon-reload"}, error) && Step({"enable", "--", timer}, error) &&
           Step({"restart", "--", timer}, error);
}
