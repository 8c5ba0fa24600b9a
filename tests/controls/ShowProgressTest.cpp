// The status line of a run: the counts it shows and how often it repaints.
#include "Printers.h"
#include "base/Format.h"
#include "base/Texts.h"
#include "controls/ProgressLabel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

class ShowProgressLang : public ::testing::Test {
protected:
    QLabel Label;
    TProgressLabel Progress{&Label};
};

TEST_F(ShowProgressLang, WritesCountAndSizeWithoutGroupingTheCount) {
    const struct {
        qint64 Count;
        qint64 Size;
        const char* English;
        const char* French;
    } cases[] = {
        {0, 0, "0 file(s) - 0 byte", "0 fichier(s) - 0 octet"},
        {1234, 15938355, "1234 file(s) - 15.1 Mb", "1234 fichier(s) - 15,1 Mo"},
        {-3, 2, "-3 file(s) - 2 bytes", "-3 fichier(s) - 2 octets"},
        {100000, 5368709120LL, "100000 file(s) - 5.00 Gb", "100000 fichier(s) - 5,00 Go"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.English);
        Progress.ShowProgress(c.Count, c.Size);
        EXPECT_EQ(Label.text(), LanguageCode == 0 ? c.French : c.English);
    }
}

// Within a command the bytes of the copies under way show on the status line as soon as
// they are ahead of the files counted, and the bar shows the work done of the work found;
// the command's end shows its counts alone, and the next command starts again.
TEST_F(ShowProgressLang, TheBytesOfCopiesUnderWayAndTheBarFollowTheWork) {
    QProgressBar bar;
    TProgressLabel progress(&Label, &bar);
    const auto state = [&] {
        return Label.text() + (bar.maximum() == 0 ? QString(" busy") : QString(" %1").arg(bar.value()));
    };
    progress.Restart();
    EXPECT_EQ(state(), " busy") << "nothing found yet";
    const struct {
        const char* Step;
        std::function<void()> Act;
        QString Expected;
    } steps[] = {
        {"counts at the start", [&] { progress.ShowProgress(0, 0); }, ProgressText(0, 0) + " busy"},
        {"a large file found, its copy under way", [&] { progress.ShowWork(700 << 20, 1500 << 20); },
         ProgressText(0, 700 << 20) + " 466"},
        {"more of it copied", [&] { progress.ShowWork(1400 << 20, 1500 << 20); },
         ProgressText(0, 1400 << 20) + " 933"},
        {"counted: the counts are exact", [&] { progress.ShowProgress(1, 1500 << 20); },
         ProgressText(1, 1500 << 20) + " 933"},
        {"a report a little behind the count", [&] { progress.ShowWork(1499 << 20, 1600 << 20); },
         ProgressText(1, 1500 << 20) + " 936"},
        {"the walk found more than was done", [&] { progress.ShowWork(100, 0); },
         ProgressText(1, 1500 << 20) + " busy"},
        {"the command's end", [&] { progress.FlushProgress(); }, ProgressText(1, 1500 << 20) + " 1000"},
        {"the next command",
         [&] {
             progress.Restart();
             progress.ShowProgress(0, 0);
         },
         ProgressText(0, 0) + " busy"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        step.Act();
        EXPECT_EQ(state(), step.Expected);
    }
}

// The status line is told from the event loop the window waits in: it never handles the
// window's events itself, with a label or without one.
TEST_F(ShowProgressLang, HandlesNoEventsWithOrWithoutALabel) {
    TProgressLabel withoutLabel(nullptr);
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    withoutLabel.ShowProgress(5, 5);
    Progress.ShowProgress(6, 6);
    withoutLabel.FlushProgress();
    Progress.FlushProgress();
    EXPECT_FALSE(handled);
    EXPECT_TRUE(Label.text().startsWith("6 ")) << Label.text().toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
}

namespace {

class PaintCounter : public QObject {
public:
    int Paints = 0;
    QString LastPainted;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            LastPainted = static_cast<QLabel*>(watched)->text();
        }
        return false;
    }
};

} // namespace

// The status label shown on screen, its paints counted.
class ShownProgressLang : public ShowProgressLang {
protected:
    void SetUp() override {
        ShowProgressLang::SetUp();
        Label.resize(300, 20);
        Label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Label));
        Label.installEventFilter(&counter);
    }
    void TearDown() override {
        Label.removeEventFilter(&counter);
        ShowProgressLang::TearDown();
    }
    PaintCounter counter;
};

// The text is current after every call, but the label is repainted at a human rate, not
// once per file.
TEST_F(ShownProgressLang, RepaintsAtAHumanRateAndAtOnceWhenFlushed) {

    const int calls = 3000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= calls; ++i) {
        Progress.ShowProgress(i, i);
        ASSERT_TRUE(Label.text().startsWith(QString::number(i) + " ")) << i;
    }
    const qint64 elapsedMs = clock.elapsed();
    // One repaint per interval of 30 ms at most, plus the first.
    EXPECT_LE(counter.Paints, elapsedMs / 30 + 2) << "in " << elapsedMs << " ms";

    const int before = counter.Paints;
    Progress.FlushProgress();
    EXPECT_TRUE(Label.updatesEnabled());
    EXPECT_GT(counter.Paints, before);
}

// When no further call comes (a long copy follows), the last text still reaches the screen.
TEST_F(ShownProgressLang, LastTextIsPaintedWithoutAFurtherCall) {
    Progress.ShowProgress(1, 1);
    Progress.ShowProgress(2, 2); // within the interval: painting is held back
    const QString last = Label.text();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.LastPainted == last; }, 2000))
        << counter.LastPainted.toStdString();
    EXPECT_TRUE(Label.updatesEnabled());
}

// Holding the label back must leave its size rules as the window set them.
TEST_F(ShowProgressLang, ReleasesTheLabelWithItsOwnSizeRules) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* inLayout = new QLabel("ready");
    inLayout->setMinimumSize(40, 12);
    inLayout->setMaximumWidth(380);
    layout->addWidget(inLayout);
    auto* fixed = new QLabel("fixed");
    fixed->setFixedSize(200, 18);
    layout->addWidget(fixed);
    window.resize(400, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (QLabel* label : {inLayout, fixed}) {
        const QSize minimum = label->minimumSize();
        const QSize maximum = label->maximumSize();
        TProgressLabel progress(label);
        for (int i = 0; i < 200; ++i)
            progress.ShowProgress(i * 1000, qint64(i) << 30);
        progress.FlushProgress();
        EXPECT_EQ(label->minimumSize(), minimum) << label->text().toStdString();
        EXPECT_EQ(label->maximumSize(), maximum) << label->text().toStdString();
        EXPECT_TRUE(label->updatesEnabled());
    }
    EXPECT_EQ(fixed->size(), QSize(200, 18));
}
