#pragma once
// Whether another instance of this executable runs for this user. The first call takes
// a lock held for the life of the process (in the user's runtime folder, stale locks of
// dead processes reclaimed); it returns true when another live process holds it.
bool PreviousInstanceRunning();
