#include "platform/Instance.h"

#include <QCryptographicHash>
#include <QLockFile>
#include <QStandardPaths>

#include <map>
#include <memory>

namespace {

// Held until the process ends; the operating system releases it with the process, and a
// later instance finds it stale by its dead process id.
// One lock per executable path asked about (the program asks once, for itself).
std::map<QString, std::unique_ptr<QLockFile>> HeldLocks;

} // namespace

bool PreviousInstanceRunning(const QString& executablePath) {
    if (HeldLocks.count(executablePath))
        return false;
    // The user's runtime folder (XDG_RUNTIME_DIR, or Qt's own private 0700 folder): no
    // other user can plant or remove the lock there.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return false;
    const QByteArray key =
        QCryptographicHash::hash(executablePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/pelkano-") + QString::fromLatin1(key) +
                                            QStringLiteral(".lock"));
    // A lock whose process is gone is stale at once, whatever its age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        HeldLocks[executablePath] = std::move(lock);
        return false;
    }
    return lock->error() == QLockFile::LockFailedError;
}
