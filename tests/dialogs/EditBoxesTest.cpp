// The typing rules of the editors' boxes: code page 1252 only, no control characters,
// upper case for what is typed or pasted into directory boxes, the program's own texts
// kept as they are.
#include "PickerFixture.h"

#include "dialogs/EditBoxes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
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
        SCOPED_TRACE("maximum " + std::to_string(b.Max));
        QLineEdit box;
        b.Rules(&box, b.Max);
        QTest::keyClicks(&box, QString(b.Max + 10, 'a'));
        EXPECT_EQ(box.text().size(), b.Max);
    }
}

// How an edit reaches a box: keys, the clipboard (Ctrl+V, as the context menu's Paste
// does), or an input method's committed text.
enum class Edit { Type, Paste, InputMethod };

void EditBox(QLineEdit* box, Edit how, const QString& text) {
    switch (how) {
    case Edit::Type:
        TypeText(box, text);
        break;
    case Edit::Paste:
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(box, QKeySequence::Paste);
        break;
    case Edit::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
        break;
    }
    }
}

// The program's text stays as given (letter case, a stored tab); only what an edit
// inserts is checked and, in a directory box, upper-cased; an insertion with a control
// character or a character outside the code page is refused whole.
TEST(EditBoxRules, EditsChangeOnlyWhatTheyInsert) {
    struct Case {
        const char* Name;
        bool Dir;
        QString Program; // put in by the program
        int Cursor;      // where the edit goes; -1: the whole text selected
        Edit How;
        QString Inserted;
        QString Expected;
    };
    const Case cases[] = {
        {"stored directory kept", true, "g:\\weekly", 9, Edit::Type, "", "g:\\weekly"},
        {"typed at the end", true, "c:\\data", 7, Edit::Type, "\\sub", "c:\\data\\SUB"},
        {"typed in the middle", true, "c:\\data", 4, Edit::Type, "a", "c:\\dAata"},
        {"typed at the start", true, "c:\\data", 0, Edit::Type, "x", "Xc:\\data"},
        {"pasted in the middle", true, "g:\\weekly", 3, Edit::Paste, "old\\", "g:\\OLD\\weekly"},
        {"pasted over everything", true, "c:\\data", -1, Edit::Paste, "d:\\new", "D:\\NEW"},
        {"input method text", true, "c:\\", 3, Edit::InputMethod, "ab", "c:\\AB"},
        {"name box keeps typed case", false, "Daily", 5, Edit::Type, " run", "Daily run"},
        {"pasted line break", false, "Daily", 5, Edit::Paste, "\nWeekly", "Daily"},
        {"pasted CR LF at the end", true, "c:\\", 3, Edit::Paste, "DATA\r\n", "c:\\"},
        {"pasted byte 26", false, "Daily", 5, Edit::Paste, QString("x") + QChar(26), "Daily"},
        {"pasted tab", false, "Daily", 0, Edit::Paste, "\t", "Daily"},
        {"pasted DEL", true, "c:\\", 3, Edit::Paste, QString("A") + QChar(0x7f), "c:\\"},
        {"pasted C1 control", false, "Daily", 5, Edit::Paste, QString(QChar(0x85)), "Daily"},
        {"input method tab", false, "Daily", 5, Edit::InputMethod, "a\tb", "Daily"},
        {"pasted outside the code page", true, "c:\\", 3, Edit::Paste, "x\u0142", "c:\\"},
        {"a stored tab stays editable", false, "A\tB", 3, Edit::Type, "c", "A\tBc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QLineEdit box;
        if (c.Dir)
            SetDirBoxRules(&box, 80);
        else
            SetTextBoxRules(&box, 40);
        SetBoxText(&box, c.Program);
        ASSERT_EQ(box.text(), c.Program);
        if (c.Cursor < 0)
            box.selectAll();
        else
            box.setCursorPosition(c.Cursor);
        EditBox(&box, c.How, c.Inserted);
        EXPECT_EQ(box.text(), c.Expected);
    }
}

} // namespace
