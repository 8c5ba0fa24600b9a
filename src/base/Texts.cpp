// Bilingual texts and the small text helpers shared by the windows, the store and the engine.
#include "base/Texts.h"

#include "base/Cp1252.h"

#include <QStringList>

// Picks the wording of the language fixed at build time and handles the short texts that
// directories and yes/no flags are entered, stored and shown as. The directory tests build on one
// another: IsAcceptedDir runs IsValidDir first, because HoldsDotComponent skips a prefix of fixed
// length and relies on the form being right. The yes/no helpers turn the word of the built
// language into "1" or "0" and back.
QString LangText(const QString& french, const QString& english) {
    if constexpr (LanguageCode == 0)
        return french;
    else
        return english;
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first] == u' ')
        ++first;
    while (end > first && text[end - 1] == u' ')
        --end;
    if (first == 0 && end == text.size())
        return text;
    return text.mid(first, end - first);
}

QString UpperAZ(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

QByteArray UpperAZ(QByteArray bytes) {
    for (char& c : bytes) {
        if (c >= 'a' && c <= 'z')
            c = char(c - ('a' - 'A'));
    }
    return bytes;
}

// Looks at the form alone, not at the disk. "c:\" passes, its letter being upper-cased for the
// test; "C:" fails for its length and "C:OUT" for want of the backslash.
bool IsValidDir(const QString& text) {
    if (text.size() < 3)
        return false;
    if (text.startsWith(QStringLiteral("\\\\")))
        return true;
    const QChar drive = UpperAZ(text.left(1))[0];
    if (drive < u'A' || drive > u'Z')
        return false;
    return text[1] == u':' && text[2] == u'\\';
}

bool HoldsDotComponent(const QString& dir) {
    // The names after the drive's "X:\" or the network form's two backslashes.
    const qsizetype namesStart = dir.startsWith(QStringLiteral("\\\\")) ? 2 : 3;
    // Whole components are compared, so "C:\A\..\B" is caught while "C:\A..B" is not.
    const QStringList names = dir.mid(namesStart).split(u'\\');
    return names.contains(QStringLiteral(".")) || names.contains(QStringLiteral(".."));
}

bool IsAcceptedDir(const QString& dir) {
    return IsValidDir(dir) && IsCp1252Text(dir) && !HoldsDotComponent(dir);
}

bool IsYes(const QString& text) {
    return UpperAZ(TrimBlanks(text)) == LangText("OUI", "YES");
}

QString YesNoText(bool flag) {
    return flag ? LangText("oui", "yes") : LangText("non", "no");
}

QString YesNoToFlag(const QString& text) {
    return IsYes(text) ? QStringLiteral("1") : QStringLiteral("0");
}

// Anything but "1" between blanks reads as no, an empty text included.
QString FlagToYesNo(const QString& text) {
    return YesNoText(TrimBlanks(text) == u"1");
}

// Takes off one backslash at most: "C:\" becomes "C:".
QString StripBackslash(const QString& text) {
    if (text.endsWith(u'\\'))
        return text.left(text.size() - 1);
    return text;
}

QString RunOptionsText(bool saveAll, bool simulate) {
    QString text;
    if (saveAll)
        text = LangText("Ne pas tenir compte de l'attribut archive", "Save all files (even not modified)");
    if (simulate) {
        if (!text.isEmpty())
            text += "\r\n";
        text += LangText("Simuler la sauvegarde", "Copy simulation");
    }
    if (text.isEmpty())
        text = LangText("Néant", "None");
    return text;
}
