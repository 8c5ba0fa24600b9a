#pragma once
// The record of a procedure's last unattended run, one small file per procedure that
// pelkano-run replaces at the end of each run, under ${XDG_STATE_HOME:-~/.local/state}/pelkano/,
// for the Schedule window to tell when the timer last ran and how that ended.

#include <QDateTime>
#include <QString>

struct TRunRecord {
    bool Found = false;
    QDateTime Ended; // in UTC
    int Code = -1;   // pelkano-run's exit code
    QString Text;    // how it ended, in a few words ("3 files not saved")
    QString Folder;  // the program folder the run worked on, host form ending with "/"
};

// The record's file: the folder above, then the name escaped as a unit's instance.
QString RunRecordPath(const QString& procedure);

// Replaces the procedure's record atomically; false when it could not be written (the
// run goes on as before).
bool WriteRunRecord(const QString& procedure, const TRunRecord& record);

// The procedure's record; not Found when there is none, it cannot be read, or it is of
// another program folder than `folder`.
TRunRecord ReadRunRecord(const QString& procedure, const QString& folder);
