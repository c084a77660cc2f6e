#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zr::dataset {

class TDataSentakuListCtl;

// Number of data places of an office: place 0 holds the main data list
// ("DATALIST"), places 1 to 99 the lists of "DATALIST_EX".
inline constexpr int kDataPlaceCount = 100;

// One data place of "DATAPLACEMAN". Text is Shift_JIS, as the system
// database keeps it.
struct TDataPlaceRec {
    int Rec = 0;       // place number 0..99
    int OrderKbn = 0;  // display order
    std::string Name;  // display name; empty for a free place
    std::string Path;  // the place's folder on the data server

    bool IsFree() const { return Name.empty(); }
};

// The places in display order.
class TDataPlaceList : public std::vector<TDataPlaceRec> {
public:
    // Index of the place with this number; -1 when it is not in the list.
    int IndexOfPlace(int rec) const;
};

// The data places of the client/server modes, kept in "DATAPLACEMAN" of the
// system database. Every operation runs in the system transaction (started
// and committed only when none was open); a database error is reported with
// the operation's name and gives false.
class TDataPlaceStore {
public:
    // Asks the data server to do a folder operation ("DEXIST", "MKDIR") on a
    // path; by default the data module's server file operation.
    using TFolderOperation = std::function<bool(const std::string& operation, const std::string& path)>;

    TDataPlaceStore();

    TFolderOperation FolderOperation;

    // Reads the places, all of them or only the used ones (with a name), in
    // display order. An empty table is first filled with the office's 100
    // places: place 0 in the data system folder, named after it ("標準の場所"
    // when the folder is longer than 40 characters), places 1 to 99 free,
    // each in the data system folder followed by its two-digit number.
    bool LoadPlaces(TDataPlaceList& places, bool usedOnly);
    // The used places as they are, without filling an empty table (a
    // listing that must not write). Errors pass to the caller as
    // db::FbError.
    TDataPlaceList UsedPlaces();

    enum class TNewResult { Created, FolderFailed, Failed };
    // Makes the free place a used one with the name: its folder is created
    // on the data server (a folder already there is taken as it is and told
    // through folderExisted), the place gets its name and its data list
    // gets its numbered slots. On success place carries the new name.
    TNewResult NewPlace(TDataPlaceRec& place, const std::string& name, bool& folderExisted);
    // Gives the place a new name.
    bool RenamePlace(TDataPlaceRec& place, const std::string& name);

    enum class TDeleteResult { Deleted, HoldsData, Failed };
    // Frees a place: refused (HoldsData) while a folder of its data list
    // holds a data set; otherwise its data list is removed and its name
    // emptied.
    TDeleteResult DeletePlace(TDataPlaceRec& place);
    // Exchanges the display order of two places (stored and in a and b).
    bool SwapOrder(TDataPlaceRec& a, TDataPlaceRec& b);

private:
    bool StoreNameAndOrder(const TDataPlaceRec& place, const char* where, const char* message);
};

// The refresh of the data selection in modes 1 and 2: the extra rows of the
// list's data place numbered afresh (CompactRecordNumbers). A database error
// is reported ("TDataSentakuBox.DataListRefresh") and gives false.
bool CompactDataList(TDataSentakuListCtl& list);

}  // namespace zr::dataset
