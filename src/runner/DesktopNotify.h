#pragma once
// The call that shows a desktop notification: org.freedesktop.Notifications on the session
// bus, through Qt D-Bus. Only pelkano-notify links it, so that the unattended run itself
// loads no D-Bus library.

#include <QString>

// Sends one notification of the line `summary` on the bus `busAddress`; waits a few
// seconds at most for its answer. False, with why in `error`, when the bus or its
// notification service did not take it.
bool SendDesktopNotification(const QString& busAddress, const QString& summary, QString& error);
