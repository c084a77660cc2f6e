#pragma once

#include <string>
#include <vector>

namespace zr::startup {

// One known database version of the accounting product and the name the
// person sees for it ("11版"). Names are Shift_JIS bytes.
struct TDataVersionRec {
    int Major = 0;
    int Minor1 = 0;
    int Minor2 = 0;
    std::string Name;
};

// The database versions of the accounting product that have a display name:
// the built-in generations and the products registered on this machine.
class TSeihinVersionList {
public:
    // The application's own major version: the last generation that gets a
    // built-in entry.
    static constexpr int kOwnMajor = 9;

    // ProductWord and InstallKey start from the application information
    // (Zaimu RegKey and Application RegKey).
    TSeihinVersionList();

    // Subkeys of InstallKey whose name contains this word (any letter case)
    // are products of this family. Shift_JIS.
    std::string ProductWord;
    // The registry key below which the products register themselves.
    std::string InstallKey;
    // When not empty, an entry of its own placed first (a choice such as
    // "all versions" in a list box); it has no version numbers (-1) so it
    // never matches a stored version. Shift_JIS.
    std::string PrependText;

    void Clear();
    // Rebuilds the list: the prepended entry, the built-in generations
    // "09版" (1.0) to "%d版" of kOwnMajor + 8 (kOwnMajor.0), then every
    // registered product whose (major, minor) is not listed yet. Sorted
    // descending by (major, minor) when sorted is set, else ascending.
    void Load(bool sorted);
    // Stable sort by (major, minor); the prepended entry stays first.
    void Sort(bool descending);

    int Count() const { return int(items_.size()); }
    const TDataVersionRec& Item(int index) const { return items_.at(std::size_t(index)); }
    // "major.minor1.minor2" of the entry; "" for the prepended entry or an
    // index outside the list.
    std::string VersionText(int index) const;
    // The entry's name; "" outside the list.
    // Not called by the programs; kept as a shared routine for the dialogs still to come.
    std::string NameOf(int index) const;
    // The names in list order.
    const std::vector<std::string>& Names() const { return names_; }

private:
    void RebuildNames();
    bool HasPrepended() const { return !items_.empty() && items_.front().Major < 0; }

    std::vector<TDataVersionRec> items_;
    std::vector<std::string> names_;
};

}  // namespace zr::startup
