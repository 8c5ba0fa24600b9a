// The compact map of file numbers answers as a plain map would, through the sorts and
// merges of its runs, for numbers of every width.
#include "engine/FileNumberMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Checks every key the reference holds, and keys next to them that it does not.
void ExpectSame(const TFileNumberMap& map, const std::map<quint64, quint64>& reference, const char* when) {
    SCOPED_TRACE(when);
    for (const auto& [key, value] : reference) {
        const std::optional<quint64> found = map.Find(key);
        ASSERT_TRUE(found.has_value()) << "key " << key;
        ASSERT_EQ(*found, value) << "key " << key;
        if (!reference.contains(key + 1)) {
            ASSERT_FALSE(map.Contains(key + 1)) << "key " << key + 1;
        }
    }
}

} // namespace

// Inserts, replacements (a narrow pair made wide and back) and removals in the numbers a run
// meets: file numbers of a few hundred thousand, some beyond 32 bits, a value that is the
// largest 32-bit number. Enough pairs for many sorted runs and merges of several sizes.
TEST(FileNumberMap, AnswersAsAPlainMapThroughSortsAndMerges) {
    TFileNumberMap map;
    std::map<quint64, quint64> reference;
    std::mt19937_64 random(20240601);
    const auto number = [&random]() -> quint64 {
        switch (random() % 16) {
        case 0:
            return (quint64(1) << 32) + random() % 1000; // wide
        case 1:
            return 0xFFFFFFFFu; // the widest narrow number
        default:
            return random() % 300000;
        }
    };
    EXPECT_FALSE(map.Contains(0)) << "nothing inserted yet";
    for (int step = 1; step <= 200000; ++step) {
        const quint64 key = number();
        if (random() % 10 == 0) {
            map.Remove(key);
            reference.erase(key);
        } else {
            const quint64 value = number();
            map.Insert(key, value);
            reference[key] = value;
        }
        if (step % 25000 == 0)
            ExpectSame(map, reference, "during the inserts");
    }
    // Every key removed, then some inserted again: nothing removed comes back.
    std::map<quint64, quint64> again;
    for (const auto& [key, value] : reference) {
        map.Remove(key);
        if (key % 3 == 0)
            again[key] = value ^ 1;
    }
    for (const auto& [key, value] : again)
        map.Insert(key, value);
    for (const auto& [key, value] : reference)
        EXPECT_EQ(map.Contains(key), again.contains(key)) << "key " << key;
    ExpectSame(map, again, "after the removals");
    // The sorted runs drop their removed pairs as they merge: still the same answers.
    for (quint64 key = 1000000; key < 1100000; ++key) {
        map.Insert(key, key / 2);
        again[key] = key / 2;
    }
    ExpectSame(map, again, "after more merges");
}
