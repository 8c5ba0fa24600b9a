// The texts of the unattended run: help, reasons, durations.
#include "runner/RunnerTexts.h"

#include "base/Texts.h"
#include "engine/FailText.h"
#include "platform/DosNames.h"

// Supplies the wording that the unattended run puts on a terminal or in a log: the help in two
// languages, names made printable, elapsed times and the reason a start check failed. The
// functions keep no state of their own and depend only on their arguments and the build's
// language. The restore and the verification put StartFaultText behind the program's name on the
// error output, and end their summary lines with FormatDuration. StartFaultText itself goes
// through PrintableText for a directory message, so a change to the escaping shows there too.
QString RunnerHelpText() {
    // Each language is one literal joined from adjacent lines, and the comma after the last French
    // line is what separates the two arguments. A line that loses its \n runs into the next one,
    // and the option columns are aligned by hand with spaces. The exit codes are written out as
    // prose, not taken from the RunExit constants, so a code that changes must be changed in both
    // languages too. 130 and 143 follow the shell's convention of 128 plus the signal number:
    // SIGINT is 2, SIGTERM is 15.
    return LangText("Utilisation: pelkano-run [options] PROCÉDURE\n"
                    "             pelkano-run --verify [--quick] [--extra] PROCÉDURE\n"
                    "Lance sans fenêtre la procédure de sauvegarde PROCÉDURE du fichier PELKANO.PAR du\n"
                    "programme (les majuscules comptent), comme le bouton de sauvegarde du programme.\n"
                    "\n"
                    "Options:\n"
                    "  --simulate       simuler la sauvegarde: compter les fichiers sans les copier\n"
                    "  --all            ne pas tenir compte de l'attribut archive\n"
                    "  --list           afficher les procédures et leurs commandes\n"
                    "  --folder DOSSIER le dossier du programme (PELKANO.PAR, dosdevices/)\n"
                    "  --wait SECONDES  attendre jusque-là la fin d'une autre instance (0 par défaut)\n"
                    "  --notify         une notification sur le bureau quand tout n'a pas été\n"
                    "                   sauvegardé (ou quand la vérification trouve des différences)\n"
                    "  --verify         vérifier la sauvegarde: comparer les copies avec leurs sources,\n"
                    "                   sans rien écrire\n"
                    "  --quick          avec --verify: comparer seulement la taille et l'attribut archive\n"
                    "  --extra          avec --verify: signaler aussi les copies de fichiers supprimés\n"
                    "  --help           afficher cette aide\n"
                    "\n"
                    "Les fichiers non sauvegardés sont retentés une fois à la fin, puis affichés avec\n"
                    "leur raison.\n"
                    "\n"
                    "Restaurer: pelkano-run --restore PROCÉDURE [--to DOSSIER] [--replace] [--simulate]\n"
                    "           [CHEMIN-DOS ...]\n"
                    "  recopie les copies des commandes de PROCÉDURE à la place de leurs sources, ou sous\n"
                    "  DOSSIER en gardant la disposition des copies (DOSSIER/DOCUMENTS/LETTRES/...); avec\n"
                    "  des CHEMIN-DOS (C:\\DOCUMENTS\\LETTRES), seulement ce qui s'y trouve. Un fichier\n"
                    "  déjà en place qui diffère est gardé, sauf avec --replace; --simulate liste ce qui\n"
                    "  serait restauré. Les fichiers restaurés portent la date de la restauration et\n"
                    "  comptent comme modifiés.\n"
                    "\n"
                    "Le dossier du programme, son PELKANO.PAR et dosdevices/ doivent appartenir à\n"
                    "l'utilisateur ou à root et ne pas être modifiables par tous (sinon code 2).\n"
                    "\n"
                    "Codes de sortie: 0 tout est sauvegardé, 1 des fichiers n'ont pas été sauvegardés,\n"
                    "2 procédure, fichier de paramètres ou ligne de commande manquant ou invalide,\n"
                    "3 le programme ou une autre sauvegarde est en cours, 4 la destination est\n"
                    "inaccessible (lecteur non prêt, disque absent, dossier impossible à créer), 130 et\n"
                    "143 arrêt par SIGINT ou SIGTERM. Avec --verify: 0 la sauvegarde est conforme, 1 des\n"
                    "différences ont été trouvées (Absent, Différent, Lien vers une autre cible, En trop,\n"
                    "Non comparé).\n"
                    "\n"
                    "Planifier, avec cron (crontab -e):\n"
                    "  30 2 * * * pelkano-run --wait 600 QUOTIDIEN\n"
                    "ou avec un minuteur systemd de l'utilisateur (exemples dans\n"
                    "/usr/share/doc/pelkano/examples):\n"
                    "  systemctl --user enable --now pelkano-run@QUOTIDIEN.timer\n"
                    "Le minuteur attend jusqu'à deux heures que le programme soit fermé, puis\n"
                    "prévient le bureau (--notify) quand il abandonne.\n",
                    "Usage: pelkano-run [options] PROCEDURE\n"
                    "       pelkano-run --verify [--quick] [--extra] PROCEDURE\n"
                    "Runs the backup procedure PROCEDURE of the program's PELKANO.PAR without any window\n"
                    "(letter case counts), as the program's Save now button does.\n"
                    "\n"
                    "Options:\n"
                    "  --simulate       copy simulation: count the files without copying them\n"
                    "  --all            save all files (even not modified)\n"
                    "  --list           print the procedures and their commands\n"
                    "  --folder FOLDER  the program folder (PELKANO.PAR, dosdevices/)\n"
                    "  --wait SECONDS   wait that long for another instance to end (default 0)\n"
                    "  --notify         a desktop notification when not everything was saved (or\n"
                    "                   when the check finds differences)\n"
                    "  --verify         check the backup: compare the copies with their sources,\n"
                    "                   writing nothing\n"
                    "  --quick          with --verify: compare only sizes and archive attributes\n"
                    "  --extra          with --verify: report the copies of deleted files too\n"
                    "  --help           print this help\n"
                    "\n"
                    "Files that were not saved are retried once at the end, then printed with their\n"
                    "reason.\n"
                    "\n"
                    "Restore: pelkano-run --restore PROCEDURE [--to FOLDER] [--replace] [--simulate]\n"
                    "         [DOS-PATH ...]\n"
                    "  copies the copies of PROCEDURE's commands back to where their sources are, or\n"
                    "  below FOLDER with the copies' layout (FOLDER/DOCUMENTS/LETTERS/...), only those\n"
                    "  below the DOS-PATHs given (C:\\DOCUMENTS\\LETTERS). A file already there that\n"
                    "  differs is kept unless --replace is given; --simulate lists what would be\n"
                    "  restored. Restored files have the date of the restore and count as modified.\n"
                    "\n"
                    "The program folder, its PELKANO.PAR and dosdevices/ must belong to the user or\n"
                    "to root, and must not be writable by everyone (otherwise exit code 2).\n"
                    "\n"
                    "Exit codes: 0 all files saved, 1 some files not saved, 2 the procedure, the\n"
                    "parameter file or the command line is missing or invalid, 3 the program or another\n"
                    "run is running, 4 the destination cannot be reached (drive not ready, disk not\n"
                    "there, folder that cannot be made), 130 and 143 ended by SIGINT or SIGTERM. With\n"
                    "--verify: 0 the backup matches, 1 differences were found (Missing, Different, Link\n"
                    "with another target, Extra, Not compared).\n"
                    "\n"
                    "Scheduling, with cron (crontab -e):\n"
                    "  30 2 * * * pelkano-run --wait 600 DAILY\n"
                    "or with a systemd user timer (examples in /usr/share/doc/pelkano/examples):\n"
                    "  systemctl --user enable --now pelkano-run@DAILY.timer\n"
                    "The timer's run waits up to two hours for the program to be closed, and tells\n"
                    "the desktop (--notify) when it gives up.\n");
}

// Gives the runner one name for the platform layer's escaping, so its messages all show odd
// characters alike. It is meant for display only: the result can differ from the real name, so it
// must not be used to open a file or look up a procedure. Wrap the name or path before it is
// joined to a message, as the callers do.
QString PrintableText(const QString& text) {
    return DosPrintableText(text);
}

// Splits whole seconds into three fields. For example 3725900 ms gives 3725 s, then 3725 / 3600 =
// 1, 3725 / 60 % 60 = 62 % 60 = 2 and 3725 % 60 = 5, shown as 1:02:05. The callers pass the
// elapsed time of a started timer, so no negative value is expected here.
QString FormatDuration(qint64 milliseconds) {
    // The integer division drops the fraction instead of rounding, so a run of 999 ms is shown as
    // 0:00:00.
    const qint64 seconds = milliseconds / 1000;
    // The hours have no fixed width and do not wrap into days: 90000 s is shown as 25:00:00.
    // Minutes and seconds are padded to two digits in base 10 with a zero, without which 1:02:05
    // would read 1:2:5.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

// Chooses the wording by the kind of fault: a destination that is not ready or has another owner
// has its own text, built from the whole check, while the other faults are told through the
// directory alone. Call it only once Fault is known to differ from None, as both callers do,
// because None would also take the directory branch and give a message for a check that passed.
QString StartFaultText(const TStartCheck& check) {
    // The line breaks must become spaces before PrintableText, which shows control characters as
    // \xNN: the other way round, the breaks would already be escaped and the replacement would
    // find nothing. The QString made around the message is a copy that replace can change in
    // place.
    return check.Fault == TStartFault::NotReady || check.Fault == TStartFault::OtherOwner
               ? NotReadyText(check)
               : PrintableText(QString(InvalidDirectoryText(check.Dir)).replace("\r\n", " "));
}
