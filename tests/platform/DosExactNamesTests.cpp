// The probe of what a volume does with names: found by trying, once per volume, and
// leaving nothing behind.
#include "DosTestSupport.h"
#include "ImageDisk.h"
#include "platform/DosExactNames.h"
#include "platform/DosFaults.h"
#include "platform/DosFolder.h"

#include <QDir>

namespace {

using DosExactNames = DosDriveC;

} // namespace

TEST_F(DosExactNames, TheProbeFindsWhatTheFolderDoesWithNamesAndLeavesNothing) {
    const struct Case {
        const char* Name;
        bool FoldsCase, AltersNames;
    } cases[] = {
        {"a disk that keeps every name", false, false},
        {"a disk that folds case", true, false},
        {"a disk that drops trailing dots", false, true},
        {"a disk that does both (FAT)", true, true},
    };
    // Each row reuses the same host folder, since mkpath accepts one that exists; the check for no
    // entries at the end of a row also shows that the next one starts empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir().mkpath(HostC("DISK"));
        // Must outlive the RulesOf call below: the folder acts as the row's disk only while this
        // object is in scope.
        const DosFaultScope<DosFaultNameDisk> disk(
            DosFaultActAsNameDisk,
            DosFaultNameDisk{QFile::encodeName(HostC("DISK")), c.FoldsCase, c.AltersNames});
        DosFolder folder;
        ASSERT_TRUE(DosOpenFolder("C:\\DISK\\", folder));
        // A new cache for each row: the folder stays on one device, so a shared cache would give
        // the first row's answer, false and false, to the other three.
        DosVolumeNames volumes;
        const DosNameRules rules = volumes.RulesOf(folder);
        EXPECT_EQ(rules.FoldsCase, c.FoldsCase);
        EXPECT_EQ(rules.AltersNames, c.AltersNames);
        EXPECT_EQ(HostEntries(HostC("DISK")), QStringList());
    }
}

TEST_F(DosExactNames, EachVolumeIsProbedOnceForTheLifeOfItsCache) {
    QDir().mkpath(HostC("DISK"));
    DosFolder folder;
    ASSERT_TRUE(DosOpenFolder("C:\\DISK\\", folder));
    DosVolumeNames volumes;
    {
        const DosFaultScope<DosFaultNameDisk> disk(
            DosFaultActAsNameDisk, DosFaultNameDisk{QFile::encodeName(HostC("DISK")), true, true});
        // Fills the cache while the pretended disk is still in force.
        EXPECT_TRUE(volumes.RulesOf(folder).Careful());
    }
    // The answer holds for the volume (device) as long as the cache lives: no new probe.
    EXPECT_TRUE(volumes.RulesOf(folder).Careful());
    // A fresh cache has no answer to reuse, so it probes the folder as it really is, now that the
    // pretence has ended.
    EXPECT_FALSE(DosVolumeNames().RulesOf(folder).Careful());
}

TEST_F(DosExactNames, OnExfatTheProbeFindsCaseFoldedAndTrailingDotsKept) {
    const ExfatDisk exfat(HostC("STICK"));
    if (!exfat.Mounted())
        GTEST_SKIP() << exfat.Reason.toStdString();
    DosFolder folder;
    ASSERT_TRUE(DosOpenFolder("C:\\STICK\\", folder));
    DosVolumeNames volumes;
    const DosNameRules rules = volumes.RulesOf(folder);
    EXPECT_TRUE(rules.FoldsCase);
    EXPECT_FALSE(rules.AltersNames);
    EXPECT_EQ(HostEntries(HostC("STICK")), QStringList());
    // Starts as true so that the false expected below can only come from the call, whose own
    // result just tells that the look-up worked.
    bool holds = true;
    ASSERT_TRUE(DosListsExactly(folder, "absent", holds));
    EXPECT_FALSE(holds);
}
