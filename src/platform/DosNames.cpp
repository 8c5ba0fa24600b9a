// Host names as DOS-form text and back, byte for byte.
#include "platform/DosNames.h"

namespace {

// Byte b stands as U+F700 + b: each byte 0x80..0xFF that is not part of valid UTF-8, and the
// colon and the backslash, which a DOS path would take for a drive or a folder separator.
constexpr char16_t EscapeBase = 0xF700;
constexpr char16_t EscapedColon = EscapeBase + ':';
constexpr char16_t EscapedBackslash = EscapeBase + '\\';

bool IsEscape(char32_t c) {
    return (c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF) || c == EscapedColon || c == EscapedBackslash;
}

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when invalid.
int DecodeOne(const QByteArray& text, qsizetype i, char32_t& code) {
    const auto byte = [&](qsizetype k) { return quint8(text[k]); };
    const quint8 lead = byte(i);
    int length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString DosNameFromHost(const QByteArray& name) {
    QString text;
    text.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const quint8 lead = quint8(name[i]);
        if (lead < 0x80) {
            text += lead == ':' || lead == '\\' ? QChar(char16_t(EscapeBase + lead)) : QChar(lead);
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = DecodeOne(name, i, code);
        if (length > 0 && !IsEscape(code)) {
            text += QString::fromUcs4(&code, 1);
            i += length;
            continue;
        }
        // Not valid UTF-8, or a character of the escape range: its bytes stand for themselves.
        const int bytes = length > 0 ? length : 1;
        for (int k = 0; k < bytes; ++k)
            text += QChar(char16_t(EscapeBase + quint8(name[i + k])));
        i += bytes;
    }
    return text;
}

QByteArray DosNameToHost(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes += QStringView(name).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsEscape(name[i].unicode())) {
            flush(i);
            bytes += char(name[i].unicode() - EscapeBase);
            runStart = i + 1;
        }
    }
    flush(name.size());
    return bytes;
}

QString DosReadablePath(const QString& path) {
    QString text;
    text.reserve(path.size());
    for (const QChar c : path) {
        if (c.unicode() == EscapedColon)
            text += QChar(':');
        else if (c.unicode() == EscapedBackslash)
            text += QStringLiteral("%5C"); // a backslash here would read as a folder separator
        else if (IsEscape(c.unicode()))
            text += QStringLiteral("\\x") +
                    QString::number(c.unicode() - EscapeBase, 16).toUpper().rightJustified(2, QChar('0'));
        else
            text += c;
    }
    return text;
}

QString DosTypedPath(const QString& path) {
    return QString(path).replace(QChar(EscapedColon), QChar(':'));
}

QString DosPrintableText(const QString& text) {
    const QString readable = DosReadablePath(text);
    QString result;
    result.reserve(readable.size());
    for (const QChar c : readable) {
        const char16_t u = c.unicode();
        // Characters that reorder or break the line a terminal or a log viewer shows: the
        // bidirectional embeddings, overrides and isolates, and the line and paragraph
        // separators.
        const bool reorders =
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029;
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            result += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QChar('0'));
        else if (reorders)
            result += QStringLiteral("\\u") + QString::number(u, 16).toUpper();
        else
            result += c;
    }
    return result;
}
