#pragma once
// The command line of the unattended run: pelkano-run [options] NAME.

#include <QString>
#include <QStringList>

struct TRunnerArgs {
    bool Simulate = false;
    bool SaveAll = false;
    bool List = false;
    bool Help = false;
    bool Version = false;
    bool Verify = false; // --verify: the backup compared with its sources, nothing saved
    bool Quick = false;  // --quick: sizes and archive attributes only
    bool Extra = false;  // --extra: also the copies of deleted files
    bool Notify = false; // --notify: a desktop notification when not everything went well
    QString Folder;      // --folder: the program folder, empty for the program's own
    int WaitSeconds = 0; // --wait: how long to wait for another instance to end
    QString Name;        // the procedure
    // --restore NAME: the copies of NAME put back, below --to when given, those of the DOS
    // paths that follow only when given; --replace replaces files that differ.
    bool Restore = false;
    bool Replace = false;
    QString To;
    QStringList RestorePaths;
    QString Error; // why the command line cannot be used, empty when it can (printable)
};

// Reads the arguments (without the program's name). A NAME is required unless --list,
// --help or --version is given; "--" ends the options, so that a name may begin with "-".
// After --restore NAME, the other arguments that are no options are DOS paths.
TRunnerArgs ParseRunnerArgs(const QStringList& args);

// The version line --version prints, from the project's version.
QString RunnerVersionText();
