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
