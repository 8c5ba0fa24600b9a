/*
 * Only Add checks the capacity; Insert and Assign do not.
 */
#include "base/TextList.h"

bool TextList::Add(const QString& text) {
    if (Items.size() >= Capacity)
        return false;
    Items.append(text);
    return true;
}
