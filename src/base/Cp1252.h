#pragma once
// Windows code page 1252, the code page of the parameter file on disk.

#include <QByteArray>
#include <QString>

QString Cp1252ToString(const QByteArray& bytes);
QByteArray StringToCp1252(const QString& text);
// True when every character of text has a byte in code page 1252.
bool IsCp1252Text(const QString& text);
