#pragma once
// Bilingual texts and the small text helpers shared by the windows, the store and the
// engine. LanguageCode is fixed when the program is built: 0 French, 1 English.

#include <QByteArray>
#include <QString>

constexpr int LanguageCode = PELKANO_LANGUAGE;
static_assert(LanguageCode == 0 || LanguageCode == 1, "PELKANO_LANGUAGE must be 0 or 1");

QString LangText(const QString& french, const QString& english);
QString TrimBlanks(const QString& text);
// Upper-cases the letters a to z only: the one fold of names and texts, for texts and for
// host names as bytes.
QString UpperAZ(const QString& text);
QByteArray UpperAZ(QByteArray bytes);
bool IsValidDir(const QString& text);
// True when a directory path names a "." or ".." component, which would make it reach
// another directory than the one it reads as (C:\..\OUT is C:\OUT).
bool HoldsDotComponent(const QString& dir);
// A directory as the editors accept it, and as a run takes it: the form IsValidDir tests,
// only characters code page 1252 can hold, and no "." or ".." component.
bool IsAcceptedDir(const QString& dir);
bool IsYes(const QString& text);
QString YesNoText(bool flag);
QString YesNoToFlag(const QString& text);
QString FlagToYesNo(const QString& text);
QString StripBackslash(const QString& text);
// The run's options as the run page shows them: the save-all line, the simulation line,
// both (CR LF between them), or the no-option text.
QString RunOptionsText(bool saveAll, bool simulate);
