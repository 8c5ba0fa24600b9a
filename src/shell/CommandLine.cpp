// The program's own options: the usage, the version, and the refusal of anything else.
#include "shell/CommandLine.h"

#include "base/Texts.h"

namespace {

// The macro has to expand to a quoted string, since ProgramVersionText joins it to a QString.
constexpr auto ProgramVersion = PELKANO_VERSION; // the project's version, from the build
constexpr int ExitUsage = 2;

// The same text in French, then in English: an option added to ParseProgramArgs has to be
// described in both.
QString UsageText() {
    return LangText("Utilisation: pelkano [--help | --version]\n"
                    "Lance l'utilitaire de sauvegarde Pelkano: la fenêtre qui liste les procédures de\n"
                    "sauvegarde du fichier PELKANO.PAR du dossier du programme (~/.local/share/pelkano\n"
                    "pour le programme installé). F1 dans les fenêtres affiche l'aide; pelkano-run lance\n"
                    "une procédure sans fenêtre.\n"
                    "\n"
                    "Options:\n"
                    "  --help     afficher cette aide et quitter\n"
                    "  --version  afficher la version et quitter\n",
                    "Usage: pelkano [--help | --version]\n"
                    "Starts the Pelkano backup utility: the window that lists the backup procedures of\n"
                    "the program folder's PELKANO.PAR (~/.local/share/pelkano for the installed\n"
                    "program). F1 in the windows shows the help; pelkano-run runs a procedure without\n"
                    "any window.\n"
                    "\n"
                    "Options:\n"
                    "  --help     print this help and exit\n"
                    "  --version  print the version and exit\n");
}

} // namespace

// The line break is part of the text, so it can be printed as it stands.
QString ProgramVersionText() {
    return QStringLiteral("pelkano ") + ProgramVersion + '\n';
}

// Goes on reading after an option has been answered, because a bad argument further on still
// replaces that answer. An empty list leaves the defaults, so the program starts. "--version
// --help" gives the version line and code 0; "--help --foo" gives an empty Out, a message in Err
// and code 2.
TProgramArgs ParseProgramArgs(const QStringList& args) {
    TProgramArgs result;
    for (const QString& arg : args) {
        QString text;
        if (arg == "--help" || arg == "-h") {
            text = UsageText();
        } else if (arg == "--version") {
            text = ProgramVersionText();
        } else {
            result.Start = false;
            result.ExitCode = ExitUsage;
            // An earlier --help or --version may have left its text here; a refusal gives only the
            // error message.
            result.Out.clear();
            // "-x" is reported as an unknown option; "file" and a lone "-" are unexpected
            // arguments.
            result.Err = QStringLiteral("pelkano: ") +
                         (arg.startsWith('-') && arg != "-"
                              ? LangText("option inconnue: ", "unknown option: ")
                              : LangText("argument inattendu: ", "unexpected argument: ")) +
                         arg + '\n' + LangText("Essayez pelkano --help.", "Try pelkano --help.") + '\n';
            return result;
        }
        // The first of --help and --version is the one answered.
        if (result.Start) {
            // Start also marks that nothing has been answered yet: once it is false, the text of a
            // later option is dropped.
            result.Start = false;
            result.Out = text;
        }
    }
    return result;
}
