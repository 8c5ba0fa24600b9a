#pragma once
// An ordered list of texts with a capacity: adding fails when the list is full.
// Stands for the program's hidden list boxes (lstParms, lstDir, the discard lists).

#include <QString>
#include <QStringList>

class TextList {
public:
    static constexpr qsizetype DefaultCapacity = 1 << 24;

    explicit TextList(qsizetype capacity = DefaultCapacity) : Capacity(capacity) {}

    // Appends at the end; false (and nothing added) when the list is full.
    bool Add(const QString& text);
    // Whether count more texts can be added (count may be negative: texts to be removed).
    bool HasRoomFor(qsizetype count) const { return Items.size() + count <= Capacity; }
    void Insert(qsizetype index, const QString& text) { Items.insert(index, text); }
    void Delete(qsizetype index) { Items.removeAt(index); }
    void Clear() { Items.clear(); }
    qsizetype Count() const { return Items.size(); }
    bool IsEmpty() const { return Items.isEmpty(); }
    const QString& operator[](qsizetype index) const { return Items[index]; }
    void Set(qsizetype index, const QString& text) { Items[index] = text; }
    // Replaces the whole contents with a copy of another list (the capacity stays).
    void Assign(const TextList& other) { Items = other.Items; }
    void Assign(const QStringList& items) { Items = items; }
    const QStringList& Strings() const { return Items; }
    qsizetype GetCapacity() const { return Capacity; }
    void SetCapacity(qsizetype capacity) { Capacity = capacity; }

private:
    QStringList Items;
    qsizetype Capacity;
};
