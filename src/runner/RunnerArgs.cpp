// The options of the unattended run.
#include "runner/RunnerArgs.h"

#include "base/Texts.h"
#include "runner/RunnerTexts.h"

namespace {

// The longest wait taken: a day.
constexpr int MaxWaitSeconds = 86400;

// The value of an option given as "--option=value" or as "--option value".
bool TakeValue(const QStringList& args, qsizetype& i, const QString& option, QString& value, bool& taken) {
    const QString& arg = args[i];
    taken = false;
    // The "=" belongs to the match, so "--to=/mnt" gives "/mnt" from position 5, while "--top=x"
    // is left to the other branches.
    if (arg.startsWith(option + '=')) {
        value = arg.mid(option.size() + 1);
        taken = true;
        return true;
    }
    // Another option is no failure: true with `taken` false sends the caller on to its next
    // branch, and false means only that the value is missing.
    if (arg != option)
        return true;
    taken = true;
    if (i + 1 >= args.size())
        return false;
    // Moves the caller's index onto the value, so that its loop does not read it again as a name
    // or an option. The value is taken as it stands, even when it begins with "-".
    value = args[++i];
    return true;
}

} // namespace

QString RunnerVersionText() {
    return QStringLiteral("pelkano-run ") + PELKANO_VERSION + '\n';
}

TRunnerArgs ParseRunnerArgs(const QStringList& args) {
    TRunnerArgs result;
    QStringList names;
    bool optionsEnded = false;
    // Stops at the first argument in error, so its message is the one kept.
    for (qsizetype i = 0; i < args.size() && result.Error.isEmpty(); ++i) {
        const QString& arg = args[i];
        // A lone "-" counts as a name, as does everything after "--".
        if (optionsEnded || !arg.startsWith('-') || arg == "-") {
            names << arg;
            continue;
        }
        QString value;
        bool taken = false;
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--simulate") {
            result.Simulate = true;
        } else if (arg == "--all") {
            result.SaveAll = true;
        } else if (arg == "--list") {
            result.List = true;
        } else if (arg == "--verify") {
            result.Verify = true;
        } else if (arg == "--quick") {
            result.Quick = true;
        } else if (arg == "--extra") {
            result.Extra = true;
        } else if (arg == "--notify") {
            result.Notify = true;
        } else if (arg == "--help" || arg == "-h") {
            result.Help = true;
        } else if (arg == "--version") {
            result.Version = true;
        } else if (arg == "--replace") {
            result.Replace = true;
        } else if (!TakeValue(args, i, "--restore", value, taken) || (taken && value.isEmpty())) {
            result.Error = LangText("l'option --restore attend le nom d'une procédure",
                                    "--restore needs the name of a procedure");
        } else if (taken) {
            // `taken` still holds the answer of the TakeValue call just above; the next call
            // resets it, so a branch like this one has to stay right behind its own call.
            result.Restore = true;
            result.Name = value;
        } else if (!TakeValue(args, i, "--to", value, taken) || (taken && value.isEmpty())) {
            result.Error = LangText("l'option --to attend un dossier", "--to needs a folder");
        } else if (taken) {
            result.To = value;
        } else if (!TakeValue(args, i, "--folder", value, taken) || (taken && value.isEmpty())) {
            result.Error = LangText("l'option --folder attend un dossier", "--folder needs a folder");
        } else if (taken) {
            result.Folder = value;
        } else if (!TakeValue(args, i, "--wait", value, taken)) {
            result.Error =
                LangText("l'option --wait attend un nombre de secondes", "--wait needs a number of seconds");
        } else if (taken) {
            bool ok = false;
            // Sets `ok` to false for an empty value, so --wait needs no emptiness test of its own
            // as --to and --folder do.
            const int seconds = value.toInt(&ok);
            // toInt accepts a leading "+", hence its separate refusal; 0 and 86400 pass, 86401
            // does not.
            if (!ok || seconds < 0 || seconds > MaxWaitSeconds || value.startsWith('+'))
                result.Error = LangText("nombre de secondes invalide pour --wait: ",
                                        "invalid number of seconds for --wait: ") +
                               PrintableText(value);
            else
                result.WaitSeconds = seconds;
        } else {
            result.Error = LangText("option inconnue: ", "unknown option: ") + PrintableText(arg);
        }
    }
    // Help and version need no name, so they leave before the checks on combinations and names.
    if (!result.Error.isEmpty() || result.Help || result.Version)
        return result;
    if ((result.Quick || result.Extra) && !result.Verify)
        result.Error =
            LangText("--quick et --extra vont avec --verify", "--quick and --extra go with --verify");
    else if (result.Verify && (result.Simulate || result.SaveAll))
        result.Error = LangText("--verify ne va ni avec --simulate ni avec --all",
                                "--verify goes with neither --simulate nor --all");
    // Not chained to the tests above: with several conflicts the later message replaces the
    // earlier one.
    if (result.Restore && result.Verify)
        result.Error = LangText("--verify ne va pas avec --restore", "--verify does not go with --restore");
    if (result.Restore) {
        if (result.List || result.SaveAll)
            result.Error = LangText("--list et --all ne vont pas avec --restore",
                                    "--list and --all do not go with --restore");
        // After --restore the names are paths, any number of them or none; returning here keeps
        // them from the one-procedure checks below, and --to and --replace from their refusal.
        result.RestorePaths = names;
        return result;
    }
    // Reached only without --restore. Together with --list a name is optional, and a single one
    // given is still kept in `Name`.
    if (result.Replace || !result.To.isEmpty())
        result.Error =
            LangText("--to et --replace vont avec --restore", "--to and --replace go with --restore");
    else if (names.size() > 1)
        result.Error = LangText("une seule procédure à la fois", "one procedure at a time");
    else if (names.isEmpty() && !result.List)
        result.Error = LangText("le nom de la procédure manque", "the name of the procedure is missing");
    else if (!names.isEmpty())
        result.Name = names.first();
    return result;
}
