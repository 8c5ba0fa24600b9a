// Code page 1252, the code page of the parameter file on disk.
#include "base/Cp1252.h"
#include "Printers.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = Cp1252ToString(all);
    // Stops the test when a byte decodes to no character or to several, as the checks below count
    // on one character per byte.
    ASSERT_EQ(text.size(), 256);
    EXPECT_TRUE(IsCp1252Text(text));
    EXPECT_EQ(StringToCp1252(text), all);
    // No two bytes decode to the same character.
    QSet<QChar> seen(text.begin(), text.end());
    EXPECT_EQ(seen.size(), 256);
}

TEST(Cp1252, MapsBytesToTheirCharacters) {
    // Bytes with no printable character in the code page, such as 0x81 and 0x9D, are expected as
    // the control character of the same number. Without that rule the round trip of all 256 bytes
    // could not hold.
    const struct {
        unsigned char Byte;
        char16_t Char;
    } cases[] = {
        {0x00, 0x0000}, {0x1A, 0x001A}, {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x82, 0x201A}, {0x83, 0x0192}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x96, 0x2013}, {0x97, 0x2014}, {0x99, 0x2122},
        {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE0, 0x00E0},
        {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    // Each row is checked in both directions. The byte is printed as a hexadecimal number, so a
    // failure can be found in the table.
    for (const auto& c : cases) {
        const QByteArray byte(1, static_cast<char>(c.Byte));
        EXPECT_EQ(Cp1252ToString(byte), QString(QChar(c.Char))) << std::hex << int(c.Byte);
        EXPECT_EQ(StringToCp1252(QString(QChar(c.Char))), byte) << std::hex << int(c.Byte);
    }
}

TEST(Cp1252, CharactersOutsideTheCodePage) {
    // Text the code page cannot hold is still converted, with one "?" for each character that has
    // no byte. The first row's literal is cut after \xC9 because the E that follows would
    // otherwise be read as a further hexadecimal digit.
    const struct {
        const char16_t* Text;
        bool Holds;
        const char* Bytes;
    } cases[] = {
        {u"C:\\DONN\u00C9ES", true,
         "C:\\DONN\xC9"
         "ES"},
        {u"\u20AC 5", true, "\x80 5"},
        {u"\u0080", false, "?"}, // the control character 0x80 has no byte: 0x80 is the euro sign
        {u"\u0100", false, "?"},
        {u"a\u4E2Db", false, "a?b"},
        {u"x\U0001F600y", false, "x?y"}, // a surrogate pair is one character
        {u"", true, ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(IsCp1252Text(text), c.Holds) << text.toStdString();
        EXPECT_EQ(StringToCp1252(text), QByteArray(c.Bytes)) << text.toStdString();
    }
}
