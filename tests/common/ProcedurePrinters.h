#pragma once
// Readable failure messages for the typed commands and procedures that tests compare.

#include "store/Procedure.h"

#include <ostream>

inline void PrintTo(const TCommand& command, std::ostream* os) {
    *os << '{' << command.SourceDir.toStdString() << ", " << command.SubDirs << ", " << command.ModifiedOnly
        << '}';
}

inline void PrintTo(const TProcedure& procedure, std::ostream* os) {
    *os << '{' << procedure.Name.toStdString() << ", " << procedure.DestDir.toStdString() << ", line "
        << procedure.Line << ',';
    for (const TCommand& command : procedure.Commands) {
        *os << ' ';
        PrintTo(command, os);
    }
    *os << '}';
}
