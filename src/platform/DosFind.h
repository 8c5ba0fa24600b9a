#pragma once
// Directory searches: every entry of a folder ("*.*", the only pattern the program asks
// for), or one named entry; and the listings of held folders.

#include "platform/DosAttr.h"
#include "platform/DosFolder.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

struct DosDirEntry {
    QString Name; // the host name, in the form of DosNameFromHost
    int Attr = 0;
    qint64 Size = 0;
    DosFileId Id;
    // The listing found a regular file.
    bool Regular = false;
    // A regular file of more than one name (hard links).
    bool ManyNames = false;
    // A symbolic link (to a file, a folder or nothing), never followed: LinkTarget holds
    // its target text, Size that text's length, Id the link's own identity.
    bool Link = false;
    QByteArray LinkTarget;
};

enum class DosFindStatus { Found, NoMore, Failed };

// A directory search. FindFirst with "DIR\*.*" lists every entry of DIR ("." and ".."
// first, then the host's order) that the mask admits; with any other path it finds that
// one entry. A folder that is missing or cannot be read gives Failed, distinct from NoMore.
class DosFind {
public:
    DosFind() = default;
    ~DosFind();
    DosFind(const DosFind&) = delete;
    DosFind& operator=(const DosFind&) = delete;
    DosFindStatus FindFirst(const QString& pattern, int mask, DosDirEntry& entry);
    DosFindStatus FindNext(DosDirEntry& entry);

private:
    struct State;
    State* d = nullptr;
};

// Lists every entry of a held folder (mask 63, without "." and ".."): entries are read
// relative to the folder, so no host path length limit applies. `eachEntry`, when given,
// runs on the calling thread after every entry read, and at least every few milliseconds
// while the entries' status is taken on a few threads (a caller with a window keeps it alive
// through a long folder): it is the only code of the listing that runs the caller's code.
// Without `readArchive` the archive attribute is not read: every file counts as modified.
bool DosListFolder(const DosFolder& folder, std::vector<DosDirEntry>& entries,
                   const std::function<void()>& eachEntry = {}, bool readArchive = true);
