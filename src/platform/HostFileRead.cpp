// The program's own files read in pieces.
#include "platform/HostFileRead.h"

#include "platform/HostFd.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks that the path names a regular file, then passes its bytes to the callback through one
// reused buffer, so a piece must be copied to outlive the call.
HostReadResult HostReadFileInPieces(const QString& hostPath,
                                    const std::function<bool(QByteArrayView)>& take) {
    const QByteArray path = QFile::encodeName(hostPath);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? HostReadResult::Missing : HostReadResult::Failed;
    // A directory, FIFO or device in its place is a fault (and a FIFO would block).
    if (!S_ISREG(st.st_mode))
        return HostReadResult::Failed;
    // Should a FIFO replace the file after the stat, O_NONBLOCK keeps the open from waiting for a
    // writer.
    const HostFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsOpen())
        return HostReadResult::Failed;
    constexpr qsizetype PieceSize = qsizetype(64) * 1024;
    QByteArray buffer(PieceSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Pieces already handed over stay with the caller, who must discard them.
            return HostReadResult::Failed;
        }
        // An empty file ends here as Read, without any call to take.
        if (n == 0 || !take(QByteArrayView(buffer.constData(), n)))
            return HostReadResult::Read;
    }
}
