#pragma once

#include <string>
#include <vector>

namespace zr::core {

// One entry of a key index: the sort key (Shift_JIS bytes) and the table row
// it stands for.
struct TQSortEntry {
    std::string key;
    int row = 0;
};

// A key index over a table: the table is walked in the order of this index.
using TQSORT = std::vector<TQSortEntry>;

// Sorts entries lo ... hi (inclusive) of the key index by key, ascending,
// comparing bytes as unsigned values (so the filler key 0xDF sorts after
// every ASCII key). A quicksort with the middle entry as pivot: entries with
// equal keys may end up in any order. Bounds outside the index are clamped;
// nothing happens when lo >= hi.
void QuickSortKeys(TQSORT& keys, int lo, int hi);

}  // namespace zr::core
