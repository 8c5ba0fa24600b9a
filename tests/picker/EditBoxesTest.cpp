// The typing rules of the editors' boxes: code page 1252 only, upper case in directory boxes.
#include "PickerFixture.h"

#include "dialogs/EditBoxes.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TypingCase {
    QString Typed;
    QString TextBox; // what a text box holds afterwards
    QString DirBox;  // what a directory box holds afterwards
};

TEST(EditBoxRules, TypedCharacters) {
    const TypingCase cases[] = {
        {"c:\\data", "c:\\data", "C:\\DATA"},
        {"Mon Dossier", "Mon Dossier", "MON DOSSIER"},
        // Accented letters are not upper-cased, only a to z.
        {"c:\\été\\ä", "c:\\été\\ä", "C:\\éTé\\ä"},
        // The euro sign is in the code page; ł and Cyrillic letters are not.
        {"x\u20ACy", "x\u20ACy", "X\u20ACY"},
        {"a\u0142b", "ab", "AB"},
        {"\u0434z", "z", "Z"},
    };
    for (const TypingCase& c : cases) {
        QLineEdit text, dir;
        SetTextBoxRules(&text, 80);
        SetDirBoxRules(&dir, 80);
        TypeText(&text, c.Typed);
        TypeText(&dir, c.Typed);
        EXPECT_EQ(text.text(), c.TextBox) << c.Typed.toStdString();
        EXPECT_EQ(dir.text(), c.DirBox) << c.Typed.toStdString();
    }
}

TEST(EditBoxRules, PastedTextFollowsTheSameRules) {
    QLineEdit dir;
    SetDirBoxRules(&dir, 80);
    dir.insert("c:\\tmp");
    EXPECT_EQ(dir.text(), "C:\\TMP");
    dir.insert("\\x\u0142");
    EXPECT_EQ(dir.text(), "C:\\TMP");
    dir.insert("\\ok");
    EXPECT_EQ(dir.text(), "C:\\TMP\\OK");

    QLineEdit text;
    SetTextBoxRules(&text, 40);
    text.insert("Mixed Case");
    text.insert("\u0142");
    EXPECT_EQ(text.text(), "Mixed Case");
}

TEST(EditBoxRules, MaximumLength) {
    const struct {
        void (*Rules)(QLineEdit*, int);
        int Max;
    } boxes[] = {{SetTextBoxRules, 40}, {SetDirBoxRules, 80}};
    for (const auto& b : boxes) {
        QLineEdit box;
        b.Rules(&box, b.Max);
        QTest::keyClicks(&box, QString(b.Max + 10, 'a'));
        EXPECT_EQ(box.text().size(), b.Max);
    }
}

} // namespace
