// Counts and sizes as the user sees them.
#include "base/Format.h"

#include "base/Texts.h"

QString FormatThousands(qint64 value) {
    // The magnitude in unsigned arithmetic, so that the smallest 64-bit value has one too.
    quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    const QString digits = QString::number(magnitude);
    QString result;
    result.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result.append(u' ');
        result.append(digits[i]);
    }
    return value < 0 ? u'-' + result : result;
}

QString FormatSize(qint64 size) {
    constexpr qint64 Kilo = 1024;
    constexpr qint64 Mega = 1024 * Kilo;
    constexpr qint64 Giga = 1024 * Mega;
    if (size < 2)
        return QString::number(size) + LangText(" octet", " byte");
    if (size < Kilo)
        return FormatThousands(size) + LangText(" octets", " bytes");
    if (size < Mega)
        return FormatThousands(size / Kilo) + LangText(" Ko", " Kb");
    const QString separator = LangText(",", ".");
    // The fraction digits come from the remainder, which stays below one unit, so the
    // products cannot overflow whatever the size.
    if (size < Giga) {
        const qint64 tenth = (size % Mega) * 10 / Mega;
        return FormatThousands(size / Mega) + separator + QString::number(tenth) + LangText(" Mo", " Mb");
    }
    const qint64 hundredths = (size % Giga) * 100 / Giga;
    return FormatThousands(size / Giga) + separator +
           QStringLiteral("%1").arg(hundredths, 2, 10, QChar(u'0')) + LangText(" Go", " Gb");
}

QString ProgressText(qint64 count, qint64 size) {
    return QString::number(count) + LangText(" fichier(s) - ", " file(s) - ") + FormatSize(size);
}
