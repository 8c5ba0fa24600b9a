#pragma once
// Whether another instance of the program runs on a program folder (the folder that
// holds PELKANO.PAR). The first call locks the folder itself (flock on the folder opened
// read-only), held for the life of the process and released by the kernel when it ends:
// no lock file exists anywhere, and every start on the same folder, whatever the
// executable's name, link or environment, finds the lock. Returns true only when another
// live process holds it; a folder that cannot be opened or locked does not keep the user
// from the program.
#include <QString>

bool PreviousInstanceRunning(const QString& programFolder);
