// Why an entry was not saved, in the build's language: the review's list and the
// unattended run's lines read the same reasons.
#include "engine/FailText.h"

#include "base/Texts.h"

#include <cerrno>
#include <cstring>

// Turns an error number into a phrase without capital or full stop, since FailReasonText also puts
// it after a colon. It takes the number as saved at the failure and does not look at errno, which
// later calls may have changed.
QString SystemErrorText(int error) {
    switch (error) {
    // The system's own text for zero speaks of success, which would make no sense as the reason of
    // a failure.
    case 0:
        return LangText("raison inconnue", "unknown reason");
    case EBUSY:
        return LangText("ouvert en écriture par un autre programme",
                        "held open for writing by another program");
    case EACCES:
    case EPERM:
        return LangText("accès refusé", "permission denied");
    case ENOSPC:
        return LangText("plus de place sur le disque", "no space left on the disk");
    // Kept apart from a full disk: the user's quota can be used up while the disk still has room.
    case EDQUOT:
        return LangText("quota disque dépassé", "disk quota exceeded");
    case EROFS:
        return LangText("disque en lecture seule", "read-only file system");
    case ENOENT:
        return LangText("introuvable", "not found");
    case ENOTDIR:
        // ForceDirs also sets this number itself when the path it should make exists but is no
        // folder.
        return LangText("un fichier se trouve à la place d'un dossier",
                        "a file stands where a folder belongs");
    case EISDIR:
        return LangText("un dossier se trouve à la place du fichier",
                        "a folder stands where the file belongs");
    case ENXIO:
        return LangText("pas un fichier ordinaire (tube, socket ou périphérique)",
                        "not a regular file (a pipe, socket or device)");
    // CopyInFolders ends here when a link has taken the place of a file listed as regular.
    case ELOOP:
        return LangText("un lien symbolique est en travers du chemin", "a symbolic link stands in the way");
    case ENAMETOOLONG:
        return LangText("nom trop long", "name too long");
    // CopyLink turns the EINVAL of an entry that is no longer a link into Changed, so that case
    // does not get these words.
    case EINVAL:
        return LangText("nom invalide", "invalid name");
    case ENODEV:
        return LangText("lecteur non prêt ou partage réseau inaccessible",
                        "drive not ready or network share not reachable");
    case EIO:
        return LangText("erreur d'entrée-sortie (le disque a une panne ou a été retiré)",
                        "input/output error (the disk failed or went away)");
    case EFBIG:
        return LangText("trop grand pour ce disque", "too large for this disk");
    // Leaves the switch for the text below. On Linux, EMFILE gives "Too many open files (errno
    // 24)".
    default:
        break;
    }
    // Any other answer of the system, in its own words.
    return QString::fromLocal8Bit(std::strerror(error)) + " (errno " + QString::number(error) + ")";
}

// Causes the program found out itself have a fixed text; DestFolder and System take theirs from
// reason.Error. isFolder matters for System alone, because the other causes return before it is
// looked at.
QString FailReasonText(const TFailReason& reason, bool isFolder) {
    switch (reason.Cause) {
    case TFailCause::Changed:
        return LangText("modifié pendant la copie", "changed while it was copied");
    case TFailCause::OwnCopy:
        return LangText("un autre fichier de cette sauvegarde a la même destination",
                        "another file of this backup has the same destination");
    // The saved errno is left out on purpose of the text: CopyLink gives this cause for EPERM too,
    // which would read as "permission denied".
    case TFailCause::NoLinks:
        return LangText("la destination ne peut pas contenir de liens symboliques",
                        "the destination cannot hold symbolic links");
    // NameFailure gives this cause for ENOTUNIQ, and NameRefused for EILSEQ.
    case TFailCause::NameCase:
        return LangText("le disque ne distingue pas les majuscules des minuscules, et un autre nom de "
                        "la source ne diffère de celui-ci que par la casse",
                        "the disk does not tell upper and lower case apart, and another name of the "
                        "source differs from this one in case alone");
    case TFailCause::NameRefused:
        return LangText("le disque ne peut pas contenir ce nom (ou celui d'un dossier du chemin)",
                        "the disk cannot hold this name (or that of a folder on its path)");
    case TFailCause::Reserved:
        return LangText("la destination garde ce nom pour ses propres fichiers",
                        "the destination keeps this name for its own files");
    // The error belongs to the folder and not to the entry, hence the words before it. An Error of
    // zero ends the line with "unknown reason".
    case TFailCause::DestFolder:
        return LangText("le dossier de destination ne peut être ni créé ni atteint: ",
                        "the destination folder cannot be made or reached: ") +
               SystemErrorText(reason.Error);
    case TFailCause::DiskGone:
        return LangText("le disque a disparu: son dossier ne mène plus à lui",
                        "the disk went away: its folder no longer leads to it");
    // With no default label, a compiler that checks enum switches can point out a cause added
    // later without a text.
    case TFailCause::System:
        break;
    }
    QString system = SystemErrorText(reason.Error);
    // EACCES on a folder entry gives "folder cannot be listed: permission denied"; on a file it
    // gives "permission denied" alone.
    if (isFolder)
        return LangText("dossier illisible: ", "folder cannot be listed: ") + system;
    return system;
}

// The directory is put on a line of its own, exactly as given.
QString InvalidDirectoryText(const QString& dir) {
    return LangText("Erreur paramètres de sauvegarde: Répertoire invalide:",
                    "Parameter error: Invalid directory:") +
           "\r\n" + dir;
}

QString TooManyDiscardedText() {
    return LangText("Un trop grand nombre de fichiers n'ont pas été sauvegardés.\n\n"
                    "Vérifiez que le répertoire de destination est bien valide et accessible.",
                    "Too many files have been discarded.\n\n"
                    "Check if the destination directory is valid and accessible.");
}
