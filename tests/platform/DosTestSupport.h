#pragma once
// Fixtures of the DOS file layer tests: drive C: mapped to a fresh folder, and small
// host-side helpers that look at what the layer did.

#include "TestSupport.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

class DosDriveC : public ::testing::Test {
protected:
    // The folder as the layer reaches it: links in the temporary folder's path resolved.
    void SetUp() override { CFolder = QFileInfo(Drives.Map('C')).canonicalFilePath(); }
    // Host path below drive C:'s folder.
    QString HostC(const QString& relative) const { return CFolder + "/" + relative; }
    TempDrives Drives;
    QString CFolder;
};

// The names in a host folder, in the host's order, without "." and "..".
QStringList HostEntries(const QString& folder);
// The host path of a DOS path, as text (empty when it has none).
QString HostOf(const QString& dosPath);
// The lstat mode of a host path, or 0 when it does not exist.
unsigned HostMode(const QString& hostPath);
// Mounts a file system of `type` on a new folder; false (with the reason) where mounting
// is not possible here.
bool MountScratch(const QString& type, const QString& source, const QString& options, const QString& folder,
                  QString& reason);
void Unmount(const QString& folder);
// Makes a small FAT file system in the file `image` and mounts it on a new folder; false
// (with the reason) where that is not possible here.
bool MountFatImage(const QString& image, const QString& folder, QString& reason);
