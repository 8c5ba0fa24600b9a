// pelkano-run as built: it links Qt Core alone, so that a machine without any display or
// widget library runs it.
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

// Asks readelf for the dynamic section of the built program, gathers the library names of its
// NEEDED entries and matches them by prefix. A readelf that is missing or fails ends the test
// before an empty list could be judged.
TEST(PelkanoRunLinks, QtCoreAloneAndNoDisplayLibrary) {
    QProcess readelf;
    readelf.start("readelf", {"-d", "-W", PELKANO_RUN_EXE});
    ASSERT_TRUE(readelf.waitForFinished(30000)) << "readelf did not run";
    ASSERT_EQ(readelf.exitCode(), 0) << readelf.readAllStandardError().toStdString();
    QStringList needed;
    const QRegularExpression entry(R"(\(NEEDED\).*\[(.*)\])");
    for (const QString& line : QString::fromUtf8(readelf.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            needed << match.captured(1);
    }
    const QString list = needed.join(' ');
    EXPECT_FALSE(needed.filter(QRegularExpression("^libQt6Core\\.")).isEmpty()) << list.toStdString();
    // NEEDED names direct dependencies alone: a library that Qt Core itself pulls in would not
    // show here.
    EXPECT_EQ(needed.filter(QRegularExpression("^libQt6(Widgets|Gui)\\.|^lib(X11|xcb|GL|EGL|wayland)")),
              QStringList())
        << list.toStdString();
}
