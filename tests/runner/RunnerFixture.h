#pragma once
// The unattended run's fixtures: a program folder whose drive table maps C: (sources) and
// F: (destinations) to fresh folders, its PELKANO.PAR, and the real pelkano-run started on
// it as a separate process.

#include "../engine/EngineSupport.h"
#include "Printers.h"
#include "engine/FileOps.h"
#include "store/ParFile.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/resource.h>

struct ToolRun {
    bool Ended = false; // ended by itself, with an exit code (not killed)
    int Code = -1;
    QByteArray Out;
    QByteArray Err;
};

// A process started and waited for: pelkano-run, or one that holds the program folder.
inline ToolRun WaitForTool(QProcess& process, int timeoutMs = 60000) {
    ToolRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.Ended = process.exitStatus() == QProcess::NormalExit;
    run.Code = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// Waits until the process has written a line holding `text` to its standard output;
// false when it ends or takes too long first.
inline bool WaitForOutput(QProcess& process, const QByteArray& text, QByteArray& seen) {
    while (!seen.contains(text)) {
        if (!process.waitForReadyRead(20000))
            return false;
        seen += process.readAllStandardOutput();
    }
    return true;
}

// What a stream written by an in-process run holds.
inline QByteArray StreamContents(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

class RunnerFixture : public EngineTest {
protected:
    QString Program = Drives.ExeDir();

    // Writes PELKANO.PAR: one procedure and its commands (source, sub-directories,
    // modified only).
    struct Cmd {
        QString Source;
        bool SubDirs = true;
        bool ModifiedOnly = true;
    };
    void WriteProcedure(const QString& name, const QString& dest, const QList<Cmd>& commands) {
        QStringList lines{BuildProcedureLine(name, dest)};
        for (const Cmd& c : commands)
            lines << BuildCommandLine(c.Source, c.SubDirs ? "1" : "0", c.ModifiedOnly ? "1" : "0");
        WriteHostFile(Program + "PELKANO.PAR", (lines.join("\r\n") + "\r\n").toLatin1());
    }

    // Starts pelkano-run on the program folder.
    void Start(QProcess& process, const QStringList& args) {
        process.start(PELKANO_RUN_EXE, QStringList{"--folder", Program} + args);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    ToolRun Run(const QStringList& args) {
        QProcess process;
        Start(process, args);
        return WaitForTool(process);
    }
    // The same under a limit of its address space, as `ulimit -v kib` sets it.
    ToolRun RunWithMemoryLimit(const QStringList& args, rlim_t kib) {
        QProcess process;
        process.setChildProcessModifier([kib] {
            const rlimit limit{kib * 1024, kib * 1024};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        Start(process, args);
        return WaitForTool(process);
    }

    // Empties both drives' folders.
    void FreshDrives() {
        for (const QString& folder : {C, F}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
    }
};
