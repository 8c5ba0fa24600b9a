// Windows code page 1252. Bytes 0x00-0x7F and 0xA0-0xFF are the Unicode characters of the
// same value; 0x80-0x9F follow the table below. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same
// value, so that every byte of a file survives a read and a write unchanged.
#include "base/Cp1252.h"

namespace {

constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

char16_t ByteToChar(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return High[byte - 0x80];
    return byte;
}

// The byte of a character, or -1 when the code page has none for it.
int CharToByte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

QString Cp1252ToString(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(ByteToChar(static_cast<unsigned char>(bytes[i])));
    return text;
}

QByteArray StringToCp1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const int byte = CharToByte(c);
        if (byte >= 0) {
            bytes.append(static_cast<char>(byte));
            continue;
        }
        // One question mark for each character the code page cannot hold, a surrogate
        // pair counting as one character.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes.append('?');
    }
    return bytes;
}

bool IsCp1252Text(const QString& text) {
    for (const QChar c : text) {
        if (CharToByte(c.unicode()) < 0)
            return false;
    }
    return true;
}
