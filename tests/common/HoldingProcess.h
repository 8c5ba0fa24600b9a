#pragma once
// Second, real processes that hold something until the test lets go: a file open for
// writing (as another program writing it), or the lock on a folder (as another instance
// holds the program folder). Each says "ready" once it holds it and lets go when its
// input closes.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class HoldingProcess {
public:
    ~HoldingProcess() { Release(); }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    // Lets go and waits for the process to end (killed when it does not).
    void Release() {
        if (Process.state() == QProcess::NotRunning)
            return;
        Process.closeWriteChannel();
        if (!Process.waitForFinished(10000)) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }
    // True once the process holds what it was started for.
    bool Ready = false;

protected:
    HoldingProcess(const QString& program, const QStringList& args) {
        Process.start(program, args);
        if (!Process.waitForStarted(10000))
            return;
        QByteArray seen;
        while (!seen.contains("ready") && Process.waitForReadyRead(10000))
            seen += Process.readAllStandardOutput();
        Ready = seen.contains("ready");
    }

private:
    QProcess Process;
};

// A process that holds a file open for writing (appending, so the file is not changed).
class WriterHolding : public HoldingProcess {
public:
    explicit WriterHolding(const QString& hostPath)
        : HoldingProcess("bash", {"-c", "exec 3>>\"$1\"; echo ready; read x", "holder", hostPath}) {}
};

// A process that holds the lock on a folder (flock(1), as the program's instance lock).
class FolderLockHolder : public HoldingProcess {
public:
    explicit FolderLockHolder(const QString& folder)
        : HoldingProcess("flock", {"--exclusive", folder, "sh", "-c", "echo ready; read x"}) {}
};
