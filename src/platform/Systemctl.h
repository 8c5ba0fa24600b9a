#pragma once
// The one way to the user's service manager: `systemctl --user` with an argument list,
// started without a shell. Tests put a runner of their own in its place, so that they
// never reach the real user manager.

#include <QByteArray>
#include <QStringList>

#include <functional>

struct TSystemctlResult {
    bool Started = false; // systemctl could be started and ended by itself
    int Code = -1;        // its exit code
    QByteArray Out;
    QByteArray Err;
};

// Runs `systemctl --user <args>` and waits for it (a few seconds at most).
TSystemctlResult RunSystemctl(const QStringList& args);

using TSystemctlRunner = std::function<TSystemctlResult(const QStringList& args)>;
// Replaces the runner RunSystemctl calls; an empty one puts the real one back.
void SystemctlSetRunner(TSystemctlRunner runner);
