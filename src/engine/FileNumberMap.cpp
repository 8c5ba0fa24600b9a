// The compact map of file numbers: a hash table of the latest pairs over sorted runs.
#include "engine/FileNumberMap.h"

#include <algorithm>
#include <utility>

namespace {

// Binary search, so the run must be sorted by key. The return type follows the run: a const run
// gives a pointer to a const pair. A pair marked Gone is returned like any other.
template <typename Run> auto PairIn(Run& run, quint32 key) -> decltype(run.data()) {
    const auto at = std::lower_bound(run.begin(), run.end(), key,
                                     [](const auto& pair, quint32 wanted) { return pair.Key < wanted; });
    return at != run.end() && at->Key == key ? &*at : nullptr;
}

} // namespace

const TFileNumberMap::Pair* TFileNumberMap::SortedPair(quint64 key) const {
    // Without this test the cast would cut the key: 0x100000005 would find the pair of 5.
    if (!IsNarrow(key))
        return nullptr;
    for (const std::vector<Pair>& run : Runs)
        if (const Pair* pair = PairIn(run, quint32(key)))
            return pair;
    return nullptr;
}

// The pointer is good only until the next SortLatest, which may replace the runs.
TFileNumberMap::Pair* TFileNumberMap::SortedPair(quint64 key) {
    return const_cast<Pair*>(std::as_const(*this).SortedPair(key));
}

void TFileNumberMap::Insert(quint64 key, quint64 value) {
    // The value 0xFFFFFFFF fits in 32 bits but marks a removed pair, so it goes to the wide table.
    const bool narrow = IsNarrow(key) && value < Gone;
    if (Pair* sorted = SortedPair(key)) {
        if (narrow) {
            // Also brings a removed pair back to life in its old slot, so the key does not enter a
            // second run.
            sorted->Value = quint32(value);
            return;
        }
        sorted->Value = Gone;
    } else if (IsNarrow(key) && !narrow) {
        // Find looks in the latest table first and would go on giving the old value.
        Latest.remove(quint32(key));
    }
    // A narrow key whose earlier value was wide is updated where it is, rather than added to the
    // latest table as well.
    if (!narrow || Wide.contains(key)) {
        Wide.insert(key, value);
        return;
    }
    Latest.insert(quint32(key), quint32(value));
    if (Latest.size() >= LatestLimit)
        SortLatest();
}

// A pair in a run is only marked, which keeps the run sorted without shifting the pairs after it.
// A key the map does not hold changes nothing.
void TFileNumberMap::Remove(quint64 key) {
    if (IsNarrow(key)) {
        Latest.remove(quint32(key));
        if (Pair* sorted = SortedPair(key))
            sorted->Value = Gone;
    }
    Wide.remove(key);
}

std::optional<quint64> TFileNumberMap::Find(quint64 key) const {
    if (IsNarrow(key)) {
        const auto latest = Latest.constFind(quint32(key));
        if (latest != Latest.constEnd())
            return *latest;
        const Pair* sorted = SortedPair(key);
        // A removed pair does not end the search: Insert marks it so when the key's new value went
        // to the wide table.
        if (sorted != nullptr && sorted->Value != Gone)
            return sorted->Value;
    }
    const auto wide = Wide.constFind(key);
    if (wide != Wide.constEnd())
        return *wide;
    return std::nullopt;
}

void TFileNumberMap::SortLatest() {
    std::vector<Pair> run;
    run.reserve(size_t(Latest.size()));
    for (auto it = Latest.constBegin(); it != Latest.constEnd(); ++it)
        run.push_back({it.key(), it.value()});
    Latest.clear();
    const auto byKey = [](const Pair& a, const Pair& b) { return a.Key < b.Key; };
    std::sort(run.begin(), run.end(), byKey);
    Runs.push_back(std::move(run));
    // With no removals, the second run of 8192 joins the first into 16384, the third stays alone,
    // and the fourth sets off two merges, to 32768. Two runs of 65536 still join, as their sum
    // just meets the limit; the resulting runs of 131072 stay apart.
    while (Runs.size() >= 2 && Runs[Runs.size() - 2].size() <= Runs.back().size() &&
           Runs[Runs.size() - 2].size() + Runs.back().size() <= MostMergedPairs) {
        const std::vector<Pair>& older = Runs[Runs.size() - 2];
        const std::vector<Pair>& newer = Runs.back();
        // No key is in two runs; the pairs removed since are left behind.
        const auto kept = [](const Pair& pair) { return pair.Value != Gone; };
        std::vector<Pair> merged;
        // Counting first gives the merged run the exact room it needs, with none left over from
        // growing.
        merged.reserve(size_t(std::count_if(older.begin(), older.end(), kept) +
                              std::count_if(newer.begin(), newer.end(), kept)));
        auto a = older.begin(), b = newer.begin();
        while (a != older.end() || b != newer.end()) {
            // The test for the end of the newer run comes first, so that b is not read past it.
            const bool takeOlder = b == newer.end() || (a != older.end() && a->Key < b->Key);
            const Pair& next = takeOlder ? *a++ : *b++;
            if (kept(next))
                merged.push_back(next);
        }
        // From here on the references and iterators into both runs are no longer valid; merged
        // holds its own copies.
        Runs.pop_back();
        Runs.back() = std::move(merged);
    }
}
