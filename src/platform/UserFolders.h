#pragma once
// The user's own folders of the desktop's base directories (configuration, state), and
// the few entries the program makes and removes there: the units of a procedure's
// schedule and the record of its last run.

#include <QString>

// ${XDG_CONFIG_HOME:-~/.config}/ and ${XDG_STATE_HOME:-~/.local/state}/, ending with "/".
// A variable that holds a relative path is not a base directory and is passed over, as
// the base directories' rules say; empty when neither it nor HOME gives a folder.
QString UserConfigFolder();
QString UserStateFolder();

// Makes a folder and those above it that are missing, each new one readable by the user
// alone; true when the folder is there.
bool HostMakeUserFolders(const QString& hostPath);

// Removes a file (or a link, never what it reaches); true when nothing is left at the
// path, a path that was already free included.
bool HostRemoveFile(const QString& hostPath);

// Removes a folder when it is empty; true unless it failed for another reason than what
// it holds (a folder that holds the user's own files stays).
bool HostRemoveEmptyFolder(const QString& hostPath);
