// The program's pictures and the standard kind buttons that carry them.

#include "controls/StdButtons.h"
#include "base/Texts.h"

#include "TestSupport.h"

#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QImage Picture(const QIcon& icon, int size) {
    // One common format with an alpha channel lets pictures be compared pixel by pixel and lets
    // DrawnShare tell drawn pixels from transparent ones.
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Share of the picture's pixels that are drawn (not transparent).
double DrawnShare(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    // The conversion comes before the division, which would otherwise drop the fraction: 64 drawn
    // pixels of 16 x 16 give 0.25.
    return double(drawn) / (image.width() * image.height());
}

} // namespace

TEST(ProgramIcon, EveryNameHasItsOwnPictureAtItsSize) {
    struct Case {
        const char* Name;
        int Size;
    };
    const Case cases[] = {{"ok", 16},       {"cancel", 16}, {"help", 16}, {"retry", 16}, {"abort", 16},
                          {"ellipsis", 16}, {"quit", 32},   {"go", 32},   {"about", 32}};
    QList<QImage> seen;
    for (const Case& c : cases) {
        const QIcon icon = ProgramIcon(c.Name);
        ASSERT_FALSE(icon.isNull()) << c.Name;
        // The list must hold this one size and no other, so adding a second size to a picture
        // means changing this test too.
        EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(c.Size, c.Size)}) << c.Name;
        const QImage image = Picture(icon, c.Size);
        // Drawn, with a transparent background around it.
        EXPECT_GT(DrawnShare(image), 0.05) << c.Name;
        EXPECT_LT(DrawnShare(image), 0.95) << c.Name;
        // Only the pictures already passed are in the list, so each pair is compared once: 36
        // comparisons for the nine names.
        for (const QImage& other : seen)
            EXPECT_NE(image, other) << c.Name << " looks like another picture";
        seen << image;
    }
}

TEST(ProgramIcon, AnUnknownNameGivesNoPicture) {
    EXPECT_TRUE(ProgramIcon("nonesuch").isNull());
    EXPECT_TRUE(ProgramIcon("").isNull());
    // "about" is a known name, so this checks that a path ending in it is not taken for the name
    // itself.
    EXPECT_TRUE(ProgramIcon("../about").isNull());
}

TEST(NewKindButton, CarriesItsKindsPictureAndTheCallersText) {
    struct Case {
        BtnKind Kind;
        const char* Picture;
    };
    const Case cases[] = {{BtnKind::Ok, "ok"},
                          {BtnKind::Cancel, "cancel"},
                          {BtnKind::Help, "help"},
                          {BtnKind::Retry, "retry"},
                          {BtnKind::Abort, "abort"}};
    QWidget parent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Picture);
        // The parent owns each button and deletes it at the end of the test, so nothing is deleted
        // here.
        QPushButton* button = NewKindButton(c.Kind, "&Something", &parent);
        EXPECT_EQ(button->parent(), &parent);
        // The text is expected back with its accelerator mark, since the button keeps the mark in
        // its text and hides it only when drawing.
        EXPECT_EQ(button->text(), "&Something");
        EXPECT_EQ(button->iconSize(), QSize(16, 16));
        // QIcon has no equality operator, so the two icons are compared through the pixels they
        // draw at 16 x 16.
        EXPECT_EQ(Picture(button->icon(), 16), Picture(ProgramIcon(c.Picture), 16)) << c.Picture;
    }
}

TEST(NewKindButtonLang, WithoutTextTheKindsUsualCaption) {
    struct Case {
        BtnKind Kind;
        const char* French;
        const char* English;
    };
    const Case cases[] = {{BtnKind::Ok, "&OK", "&OK"},
                          {BtnKind::Cancel, "&Annuler", "&Cancel"},
                          {BtnKind::Help, "A&ide", "&Help"},
                          {BtnKind::Retry, "&Retenter", "&Retry"},
                          {BtnKind::Abort, "&Abandon", "&Abort"}};
    QWidget parent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.English);
        // An empty text asks for the kind's own caption. One run checks only the column of the
        // language in force, so covering both columns takes a run in each language.
        EXPECT_EQ(NewKindButton(c.Kind, QString(), &parent)->text(),
                  LanguageCode == 0 ? c.French : c.English);
    }
}

// All the pictures as the program shows them: the kind buttons, the browse button and
// the main window's large buttons with their picture above the caption.
TEST(RenderStdButtons, KindButtonsAndLargeButtons) {
    QWidget window;
    window.setFixedSize(600, 130);
    int x = 8;
    const std::pair<BtnKind, const char*> kinds[] = {{BtnKind::Ok, "&OK"},
                                                     {BtnKind::Cancel, "&Cancel"},
                                                     {BtnKind::Help, "&Help"},
                                                     {BtnKind::Retry, "&Retry"},
                                                     {BtnKind::Abort, "&Abort"}};
    // The captions are given here rather than left to the kind, so the rendered picture shows the
    // same words in either language.
    for (const auto& [kind, text] : kinds) {
        QPushButton* button = NewKindButton(kind, text, &window);
        button->setGeometry(x, 8, 89, 27);
        // The step is the button's width of 89 and a gap of 8: the five buttons start at 8, 105,
        // 202, 299 and 396, and the last ends at 485, inside the window's 600.
        x += 97;
    }
    auto* browse = new QPushButton(&window);
    browse->setIcon(ProgramIcon("ellipsis"));
    browse->setGeometry(8, 48, 25, 20);
    // The large buttons start to the right of the browse button, which ends at 33, and share its
    // top edge at 48.
    x = 48;
    for (const char* name : {"quit", "go", "about"}) {
        auto* large = new QToolButton(&window);
        large->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        large->setIcon(ProgramIcon(name));
        large->setIconSize(QSize(32, 32));
        large->setText(name);
        large->setGeometry(x, 48, 112, 58);
        x += 120;
    }
    window.show();
    // The fixed window size makes the expected size exact; the image is measured in device pixels,
    // so this holds at a scale factor of 1.
    EXPECT_EQ(RenderWindow(&window, "std-buttons"), QSize(600, 130));
    // The browse button has no text and is passed over. A large button counts as 112 less its 32
    // pixel icon, so its caption must fit in 80 although it stands below the picture.
    EXPECT_TRUE(TextsThatDoNotFit(&window).isEmpty()) << TextsThatDoNotFit(&window).join(", ").toStdString();
}
