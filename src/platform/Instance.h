#pragma once
// Whether another instance of an executable runs for this user. The first call takes a
// lock held for the life of the process, in a folder only this user can write (the
// runtime folder), named after the executable's path; the lock of a dead process is
// reclaimed. Returns true when another live process holds it.
#include <QString>

bool PreviousInstanceRunning(const QString& executablePath);
