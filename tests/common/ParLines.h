#pragma once
// Parameter-file lines as the file holds them, written out by hand (not by the program's
// own builders), for the tests that read and write PELKANO.PAR.

#include <QByteArray>
#include <QList>

// Pads a text with blanks to a field's width, as the parameter file's columns hold it.
inline QByteArray Pad(const QByteArray& text, int width) {
    return text.leftJustified(width, ' ');
}
// A procedure line: "@", the name in 40 columns, the destination in 80.
inline QByteArray ProcLine(const QByteArray& name, const QByteArray& dest) {
    return "@" + Pad(name, 40) + Pad(dest, 80);
}
// A command line: "&", the source in 80 columns, then the two option flags ("11").
inline QByteArray CmdLine(const QByteArray& source, const QByteArray& flags) {
    return "&" + Pad(source, 80) + flags;
}
// The file's bytes for a list of lines: CR LF after each.
inline QByteArray FileOf(const QList<QByteArray>& lines) {
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}
