// The last run's record: its place, and its lines of name=value.
#include "store/RunRecord.h"

#include "platform/HostFile.h"
#include "platform/UserFolders.h"
#include "store/Schedule.h"

#include <QStringList>

namespace {

// One value on one line, whatever it holds.
QString OneLine(QString text) {
    return text.replace('\r', ' ').replace('\n', ' ');
}

// An empty result means there is no state folder. RunRecordPath then returns an empty path, which
// the writer and the reader both take as "no record".
QString RecordFolder() {
    const QString state = UserStateFolder();
    return state.isEmpty() ? QString() : state + "pelkano/";
}

} // namespace

QString RunRecordPath(const QString& procedure) {
    const QString folder = RecordFolder();
    if (folder.isEmpty() || !FitsUnitName(procedure))
        return {};
    return folder + UnitInstanceName(procedure) + ".last";
}

bool WriteRunRecord(const QString& procedure, const TRunRecord& record) {
    const QString path = RunRecordPath(procedure);
    if (path.isEmpty() || !HostMakeUserFolders(RecordFolder()))
        return false;
    // Line breaks separate the fields, so the three free texts go through OneLine first: a text of
    // two lines would otherwise be read back as an extra field. The end time is turned to UTC
    // before it is written.
    const QString text = "procedure=" + OneLine(procedure) + "\nfolder=" + OneLine(record.Folder) +
                         "\nended=" + record.Ended.toUTC().toString(Qt::ISODate) +
                         "\ncode=" + QString::number(record.Code) + "\ntext=" + OneLine(record.Text) + "\n";
    return HostWriteFileAtomic(path, text.toUtf8());
}

TRunRecord ReadRunRecord(const QString& procedure, const QString& folder) {
    TRunRecord record;
    const QString path = RunRecordPath(procedure);
    QByteArray bytes;
    if (path.isEmpty() || HostReadFile(path, bytes) != HostReadResult::Read)
        return record;
    QString name;
    // Stays false when the code line is missing or holds no number, and the record then counts as
    // not found.
    bool codeRead = false;
    for (const QString& line : QString::fromUtf8(bytes).split('\n')) {
        // Only the first "=" separates, so a value may hold others: "folder=/a=b/" gives the key
        // "folder" and the value "/a=b/".
        const qsizetype equals = line.indexOf('=');
        const QString key = line.left(equals), value = line.mid(equals + 1);
        if (key == "procedure")
            name = value;
        else if (key == "folder")
            record.Folder = value;
        else if (key == "ended")
            record.Ended = QDateTime::fromString(value, Qt::ISODate);
        else if (key == "code")
            record.Code = value.toInt(&codeRead);
        else if (key == "text")
            record.Text = value;
    }
    // Two names may share a file only if they escape alike; the record names its own.
    record.Found =
        codeRead && record.Ended.isValid() && name == OneLine(procedure) && record.Folder == folder;
    // The fields keep whatever was read even when Found is false, so a caller has to look at Found
    // first.
    return record;
}
