#include "platform/Instance.h"

#include <QCryptographicHash>
#include <QLockFile>
#include <QStandardPaths>

#include <map>
#include <memory>

namespace {

// One lock per executable path asked about (the program asks once, for itself), held
// until the process ends. Never destroyed: the program ends with _exit, and the next
// start finds the lock of a dead process stale by its process id.
auto& HeldLocks = *new std::map<QString, std::unique_ptr<QLockFile>>;

} // namespace

bool PreviousInstanceRunning(const QString& executablePath) {
    if (HeldLocks.count(executablePath))
        return false;
    // The user's runtime folder (XDG_RUNTIME_DIR, or Qt's own private 0700 folder): no
    // other user can plant or remove the lock there.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a private folder there is no safe place for a lock: the program runs.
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
    // Only a lock held by a live process means another instance; a lock that cannot be
    // written at all does not keep the user from the program.
    return lock->error() == QLockFile::LockFailedError;
}
