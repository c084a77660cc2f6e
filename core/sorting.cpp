#include "core/sorting.h"

#include <cstring>
#include <utility>

namespace zr::core {
namespace {

// Byte-wise comparison with unsigned bytes, independent of whether char is signed.
int CompareKeys(const std::string& a, const std::string& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

void QuickSortKeys(TQSORT& keys, int lo, int hi) {
    if (keys.empty()) return;
    if (lo < 0) lo = 0;
    if (hi >= int(keys.size())) hi = int(keys.size()) - 1;
    // Partition around the middle key; recurse into the smaller side and loop
    // on the larger so the stack stays shallow on unlucky input.
    while (lo < hi) {
        int i = lo;
        int j = hi;
        const std::string pivot = keys[std::size_t(lo + (hi - lo) / 2)].key;
        while (i <= j) {
            while (CompareKeys(keys[std::size_t(i)].key, pivot) < 0) ++i;
            while (CompareKeys(keys[std::size_t(j)].key, pivot) > 0) --j;
            if (i <= j) {
                if (i != j) std::swap(keys[std::size_t(i)], keys[std::size_t(j)]);
                ++i;
                --j;
            }
        }
        if (j - lo < hi - i) {
            QuickSortKeys(keys, lo, j);
            lo = i;
        } else {
            QuickSortKeys(keys, i, hi);
            hi = j;
        }
    }
}

}  // namespace zr::core
