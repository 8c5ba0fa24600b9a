#pragma once
// The call that shows a desktop notification: org.freedesktop.Notifications on the session
// bus, through Qt D-Bus. Only pelkano-notify links it, so that the unattended run itself
// loads no D-Bus library.

#include <QString>

// Sends one notification on the bus `busAddress`: the program's icon, "Pelkano" as its
// summary and `line` as its body (escaped where the service reads markup); waits a few seconds at most for
// the service's answers. False, with why in `error`, when the bus or its notification service did not take
// it.
bool SendDesktopNotification(const QString& busAddress, const QString& line, QString& error);
