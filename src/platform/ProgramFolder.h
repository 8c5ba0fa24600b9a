#pragma once
// Whether the program folder is the running user's own: what a run reads (PELKANO.PAR) and
// where it writes (the drive table of dosdevices/) must not be in other users' hands, as
// ssh and cron refuse files that others control.

#include <QString>

struct ProgramFolderFault {
    QString Path;            // host path of the first entry at fault; empty when none is
    bool OtherOwner = false; // it belongs to another user; otherwise everyone may write it
};

// Checks, in this order: the program folder itself, its PELKANO.PAR, dosdevices/, the
// drive links dosdevices/a: to z:, dosdevices/unc/, its server folders and their share
// links. Each must belong to the user running or to root, and none may be writable by
// everyone (folders of a shared group may be written by the group). Of a symbolic link
// its owner is checked; the folder, the file and dosdevices/ are also checked where their
// links lead, never the folders the drive and share links name (the drives themselves).
// An entry that does not exist is no fault.
ProgramFolderFault CheckProgramFolder(const QString& programFolder);

// The name of the user running (the number when the system knows no name) and of the machine,
// as a destination records whose backup it holds.
QString HostUserName();
QString HostMachineName();
