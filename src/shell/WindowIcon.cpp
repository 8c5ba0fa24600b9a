// The program's icon, from the pictures made by tools/make-icons.py.
#include "shell/WindowIcon.h"

#include <QString>

QIcon ProgramWindowIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pelkano-%1.png").arg(size), QSize(size, size));
    return icon;
}
