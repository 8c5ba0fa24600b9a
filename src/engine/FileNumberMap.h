#pragma once
// A map from file numbers to file numbers that a run fills with every file it copies: a
// million copies must fit in a few megabytes. Numbers that fit in 32 bits (nearly all of
// them on the usual file systems) take eight bytes a pair in sorted runs; a hash table
// takes the latest pairs and those of wider numbers.

#include <QHash>
#include <QtGlobal>

#include <optional>
#include <vector>

class TFileNumberMap {
public:
    // Adds the pair, or gives the key its new value.
    void Insert(quint64 key, quint64 value);
    void Remove(quint64 key);
    std::optional<quint64> Find(quint64 key) const;
    bool Contains(quint64 key) const { return Find(key).has_value(); }

private:
    struct Pair {
        quint32 Key;
        quint32 Value;
    };
    // The value of a pair removed from a sorted run; merges drop it.
    static constexpr quint32 Gone = 0xFFFFFFFFu;
    // How many pairs the latest table takes before they are sorted into a run of their own.
    static constexpr qsizetype LatestLimit = 8192;
    // Runs are merged up to this many pairs (1 MiB): a merge holds both runs and their merge
    // at once, so that merging the largest runs of a million pairs would take twice their
    // size for a moment; a look-up searches a few more runs instead.
    static constexpr size_t MostMergedPairs = size_t(1) << 17;

    static bool IsNarrow(quint64 key) { return key <= 0xFFFFFFFFu; }
    // The pair of a narrow key in the sorted runs, removed or not; null when none holds it.
    const Pair* SortedPair(quint64 key) const;
    Pair* SortedPair(quint64 key);
    // Sorts the latest pairs into a run, then merges the last runs until each is larger
    // than the next or a merge would pass MostMergedPairs: a look-up searches about
    // log2(MostMergedPairs / LatestLimit) runs and one per MostMergedPairs pairs, and a merge
    // needs room for no more than the two runs it joins.
    void SortLatest();

    // Every key is in one place only: the latest table, a sorted run, or the wide table.
    QHash<quint32, quint32> Latest;
    std::vector<std::vector<Pair>> Runs; // each sorted by key, the largest first
    QHash<quint64, quint64> Wide;        // pairs of which one number needs more than 32 bits
};
