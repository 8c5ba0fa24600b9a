// The bilingual chooser and the small text helpers.
#include "base/Texts.h"
#include "Printers.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char16_t* Input;
    const char16_t* Expected;
};

struct FlagCase {
    const char16_t* Input;
    bool Expected;
};

// Reads up to the terminating null, so a case cannot hold a null character inside its text. The
// UTF-16 literals keep the accented cases independent of the compiler's narrow character set.
QString Q(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

TEST(TextHelpersLang, LangTextPicksTheBuildLanguage) {
    // Worked out from LanguageCode rather than through LangText, so the check does not lean on the
    // function it tests.
    const QString expected = LanguageCode == 0 ? "français" : "english";
    EXPECT_EQ(LangText("français", "english"), expected);
    // An empty variant is returned as it is, never replaced by the other one.
    EXPECT_EQ(LangText(LanguageCode == 0 ? "" : "x", LanguageCode == 0 ? "x" : ""), "");
}

TEST(TextHelpers, TrimBlanksRemovesSpacesOnly) {
    const TextCase cases[] = {
        {u"", u""},           {u"     ", u""},
        {u"  a b  ", u"a b"}, {u"\tab ", u"\tab"},
        {u"ab\t", u"ab\t"},   {u" x", u"x"},
        {u"x ", u"x"},        {u"\u00A0x\u00A0", u"\u00A0x\u00A0"}, // a no-break space is not a blank
    };
    // The brackets in the message make leading and trailing blanks visible when a case fails.
    for (const auto& c : cases)
        EXPECT_EQ(TrimBlanks(Q(c.Input)), Q(c.Expected)) << "input [" << Q(c.Input).toStdString() << "]";
}

// The neighbours of the two letter ranges ("`" and "{", "@" and "[") must stay as they are, and so
// must accented letters, which QString::toUpper would change: "été" gives "éTé".
TEST(TextHelpers, UpperAZChangesOnlyTheLettersAToZ) {
    const TextCase cases[] = {
        {u"", u""},
        {u"daily", u"DAILY"},
        {u"c:\\data\\a.txt", u"C:\\DATA\\A.TXT"},
        {u"\u00E9t\u00E9 \u00E0 caf\u00E9", u"\u00E9T\u00E9 \u00E0 CAF\u00E9"},
        {u"az{`@[", u"AZ{`@["},
        {u"\u00FF\u0161", u"\u00FF\u0161"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpperAZ(Q(c.Input)), Q(c.Expected)) << Q(c.Input).toStdString();
}

// Two forms pass: an ASCII letter followed by ":\", or two backslashes with at least one more
// character, even a third backslash. "C:" fails for want of its backslash, and "[:\" because "["
// comes just after "Z".
TEST(TextHelpers, IsValidDirTestsTheFormOnly) {
    const FlagCase cases[] = {
        {u"C:\\", true},
        {u"c:\\data", true},
        {u"Z:\\", true},
        {u"a:\\", true},
        {u"C:", false},
        {u"C:DATA", false},
        {u"1:\\", false},
        {u"\u00E9:\\", false},
        {u" C:\\", false},
        {u"\\\\", false},
        {u"\\\\S", true},
        {u"\\\\\\", true},
        {u"C;\\", false},
        {u"C:/", false},
        {u"", false},
        {u"[:\\", false},
        {u"\\\\SERVER\\SHARE", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidDir(Q(c.Input)), c.Expected) << "[" << Q(c.Input).toStdString() << "]";
}

// The word matches in any mix of case and with spaces around it, but a tab before it, an extra
// letter, its initial alone or the other language's word all count as no.
TEST(TextHelpersLang, IsYesAndYesNoToFlagKnowOnlyTheBuildWord) {
    const QString yes = LangText("oui", "yes");
    const QString other = LangText("yes", "oui");
    const QString cases[] = {yes, yes.toUpper(), "  " + yes + "  ", yes.left(1).toUpper() + yes.mid(1)};
    for (const QString& c : cases) {
        EXPECT_TRUE(IsYes(c)) << c.toStdString();
        EXPECT_EQ(YesNoToFlag(c), "1") << c.toStdString();
    }
    const QString noCases[] = {other, "", "y", "o", "1", yes + "s", "\t" + yes, LangText("non", "no")};
    for (const QString& c : noCases) {
        EXPECT_FALSE(IsYes(c)) << c.toStdString();
        EXPECT_EQ(YesNoToFlag(c), "0") << c.toStdString();
    }
}

TEST(TextHelpersLang, YesNoWordsAndStoredFlags) {
    const QString yes = LangText("oui", "yes");
    const QString no = LangText("non", "no");
    EXPECT_EQ(YesNoText(true), yes);
    EXPECT_EQ(YesNoText(false), no);
    const struct {
        const char* Flag;
        bool Yes;
    } cases[] = {{"1", true},  {" 1 ", true}, {"0", false},  {"", false},
                 {"a", false}, {"11", false}, {"\t1", false}};
    // Only a "1", with or without spaces around it, reads as yes; anything else, such as "11" or
    // an empty flag, falls back to no.
    for (const auto& c : cases)
        EXPECT_EQ(FlagToYesNo(c.Flag), c.Yes ? yes : no) << "[" << c.Flag << "]";
    // The words shown round-trip to the stored flags.
    EXPECT_EQ(YesNoToFlag(FlagToYesNo("1")), "1");
    EXPECT_EQ(YesNoToFlag(FlagToYesNo("0")), "0");
}

// "C:\A\\" keeps one of its two final backslashes, and a blank after the last backslash leaves the
// text unchanged, since only the very last character counts.
TEST(TextHelpers, StripBackslashRemovesOneOnly) {
    const TextCase cases[] = {
        {u"C:\\", u"C:"}, {u"C:\\A\\\\", u"C:\\A\\"}, {u"", u""},
        {u"\\", u""},     {u"C:\\DATA", u"C:\\DATA"}, {u"C:\\DATA\\ ", u"C:\\DATA\\ "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripBackslash(Q(c.Input)), Q(c.Expected)) << Q(c.Input).toStdString();
}
