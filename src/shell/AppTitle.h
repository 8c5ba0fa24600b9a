#pragma once
// The application title "Pelkano": the title of the program's task and of the platform's
// error boxes. It is never added to a window's title: every title bar shows exactly its
// window's caption.

// Names the application. Only its name is set: a display name would be appended to the
// title that the desktop shows for every window ("Save — Pelkano").
void SetApplicationTitle();
