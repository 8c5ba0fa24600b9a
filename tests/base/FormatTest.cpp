// Counts and sizes as the user sees them.
#include "base/Format.h"
#include "Printers.h"
#include "base/Texts.h"

#include <gtest/gtest.h>
#include <limits>

TEST(FormatThousands, GroupsDigitsByThreeFromTheRight) {
    // The rows sit on both sides of a new group: 999 has no blank, 1000 has one. A minus sign
    // belongs to no group. The lowest qint64 is there because its magnitude does not fit a qint64,
    // so a plain change of sign would overflow.
    const struct {
        qint64 Value;
        const char* Expected;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1 000"},
        {12345, "12 345"},
        {123456, "123 456"},
        {1234567, "1 234 567"},
        {2147483647, "2 147 483 647"},
        {std::numeric_limits<qint64>::max(), "9 223 372 036 854 775 807"},
        {-1234, "-1 234"},
        {std::numeric_limits<qint64>::min(), "-9 223 372 036 854 775 808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatThousands(c.Value), c.Expected) << c.Value;
}

TEST(FormatSizeLang, WorkedTable) {
    // The unit changes at 1024, 1048576 and 1073741824; Kb has no decimals, Mb one and Gb two, all
    // cut off. 1153433 is just under 1.1 Mb and must show 1.0, while 1127428916 is just over 1.05
    // Gb. Sizes below 2 take the singular, and negative ones are not grouped, unlike in
    // FormatThousands. The largest qint64 must stay at .99, which a conversion to double would
    // round up to the next whole number.
    const struct {
        qint64 Size;
        const char* English;
        const char* French;
    } cases[] = {
        {-1, "-1 byte", "-1 octet"},
        {0, "0 byte", "0 octet"},
        {1, "1 byte", "1 octet"},
        {2, "2 bytes", "2 octets"},
        {999, "999 bytes", "999 octets"},
        {1000, "1 000 bytes", "1 000 octets"},
        {1023, "1 023 bytes", "1 023 octets"},
        {1024, "1 Kb", "1 Ko"},
        {2047, "1 Kb", "1 Ko"},
        {10239, "9 Kb", "9 Ko"},
        {1024000, "1 000 Kb", "1 000 Ko"},
        {1048575, "1 023 Kb", "1 023 Ko"},
        {1048576, "1.0 Mb", "1,0 Mo"},
        {1572864, "1.5 Mb", "1,5 Mo"},
        {10485759, "9.9 Mb", "9,9 Mo"},
        {214748365, "204.8 Mb", "204,8 Mo"},
        {314572800, "300.0 Mb", "300,0 Mo"},
        {1073741823, "1 023.9 Mb", "1 023,9 Mo"},
        {1073741824, "1.00 Gb", "1,00 Go"},
        {1610612736, "1.50 Gb", "1,50 Go"},
        {2147483647, "1.99 Gb", "1,99 Go"},
        // Further edges: nothing is rounded, and a leading zero of the hundredths is kept.
        {-1234, "-1234 byte", "-1234 octet"},
        {1536, "1 Kb", "1 Ko"},
        {1153433, "1.0 Mb", "1,0 Mo"},
        {1127428916, "1.05 Gb", "1,05 Go"},
        {15938355, "15.1 Mb", "15,1 Mo"},
        // Sizes past 32 bits keep the gigabyte row by the same rule.
        {2147483648LL, "2.00 Gb", "2,00 Go"},
        {5368709120LL, "5.00 Gb", "5,00 Go"},
        {1099511627776LL, "1 024.00 Gb", "1 024,00 Go"},
        {std::numeric_limits<qint64>::max(), "8 589 934 591.99 Gb", "8 589 934 591,99 Go"},
        {std::numeric_limits<qint64>::min(), "-9223372036854775808 byte", "-9223372036854775808 octet"},
    };
    // Only the column of the build's language is compared, so checking both takes a build in each
    // language.
    for (const auto& c : cases)
        EXPECT_EQ(FormatSize(c.Size), LanguageCode == 0 ? c.French : c.English) << c.Size;
}
