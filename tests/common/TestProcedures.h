#pragma once
// The procedure the engine's and the windows' tests run, built from its commands.

#include "store/Procedure.h"

#include <QList>
#include <QString>

// The procedure DAILY saving `commands` to `dest`.
inline TProcedure DailyProcedure(const QList<TCommand>& commands, const QString& dest = "F:\\BACKUP") {
    TProcedure procedure;
    procedure.Name = "DAILY";
    procedure.DestDir = dest;
    procedure.Commands = commands;
    return procedure;
}
