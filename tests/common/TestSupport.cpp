#include "TestSupport.h"

#include "platform/DosFs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempDrives::TempDrives() {
    QDir(Root.path()).mkpath("exe/dosdevices");
    DosInitDrives(ExeDir());
}

QString TempDrives::ExeDir() const { return Root.path() + "/exe/"; }

QString TempDrives::Map(char letter) {
    QString folder = Root.path() + "/drive_" + QChar(letter).toLower();
    QDir().mkpath(folder);
    MapTo(letter, folder);
    return folder;
}

void TempDrives::MapTo(char letter, const QString& hostFolder) {
    QString link = ExeDir() + "dosdevices/" + QChar(letter).toLower() + ":";
    QFile::remove(link);
    QFile::link(hostFolder, link);
    DosInitDrives(ExeDir());
}

QString TempDrives::Host(char letter, const QString& relative) const {
    QString link = ExeDir() + "dosdevices/" + QChar(letter).toLower() + ":";
    QString base = QFileInfo(link).symLinkTarget();
    return relative.isEmpty() ? base : base + "/" + relative;
}

void WriteHostFile(const QString& hostPath, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(hostPath).absolutePath());
    QFile f(hostPath);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray ReadHostFile(const QString& hostPath) {
    QFile f(hostPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
