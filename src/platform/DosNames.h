#pragma once
// Host names as DOS-form text and back, byte for byte.
//
// Host names are bytes. In DOS form a name keeps every character of its valid UTF-8, and
// each other byte stands as its own character U+F780..U+F7FF (bytes of a character that
// falls in that range itself are escaped too), so that a name round-trips exactly. A colon
// and a backslash of a host name stand as U+F73A and U+F75C, so that a DOS path never takes
// them for a drive or a folder separator; a colon typed in a name reaches the same name.

#include <QByteArray>
#include <QString>

QString DosNameFromHost(const QByteArray& name);
QByteArray DosNameToHost(const QString& name);
// A DOS path as a person reads it: a colon of a host name shown as ":", a backslash of a
// host name as %5C (never as a backslash, which reads as a folder separator), other escaped
// bytes as \xNN.
QString DosReadablePath(const QString& path);
// A DOS path as it can be typed: the colons of host names written as ":" again, which
// reach the same names (only a colon right after a drive letter at its start is a drive).
QString DosTypedPath(const QString& path);
// A path, name or option fit for a terminal or a log, as pelkano-run prints it: the readable
// path, with control characters shown as \xNN and the characters that reorder or break a
// line (bidirectional overrides, embeddings and isolates, line and paragraph separators) as
// \uNNNN. Printed text is left as it is, so that a path typed as it was printed compares
// equal to the printed form of the path it names.
QString DosPrintableText(const QString& text);
