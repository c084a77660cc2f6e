/*
 * Keeps the data places in the system table DATAPLACEMAN: it reads them, fills an empty table with
 * kDataPlaceCount rows on first load, and renames, reorders, creates and frees places. Each
 * writing operation builds a changed copy of the caller's record and stores it through
 * InReportedSystemTransaction. Only when that returns true is the copy moved back, so after a
 * failure the caller's record is unchanged. Folder checks and creation go through the
 * FolderOperation callable, which by default is the data module's ServerFileOperation. DeletePlace
 * reads a place's folders and asks DataFileUsable about each one before it deletes anything.
 */
#include "dataset/data_place_store.h"

#include <cstdio>
#include <utility>

#include "core/text.h"
#include "dataset/data_list.h"
#include "dataset/data_module.h"
#include "dataset/reported_transaction.h"
#include "db/firebird.h"
#include "platform/codec.h"
#include "startup/startup_env.h"

namespace zr::dataset {

using startup::Env;

namespace {

// Characters of a Shift_JIS text (a double-byte character counts once).
int SjisCharCount(const std::string& text) {
    // Counts a lead byte and its trail byte as one character, so two ASCII bytes plus one
    // double-byte character (4 bytes) give 3; a lead byte that is the last byte counts alone.
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++n)
        if (core::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
    return n;
}

// Strips every trailing '/' or '\\' but never the last remaining character, so "/" stays "/" and
// "C:/sys//" becomes "C:/sys".
std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
}

// Clears the output first, so it holds only this read; usedOnly drops free places (empty NAME),
// and REC breaks ties between equal ORDERKBN values.
void ReadPlaces(db::Transaction& tr, TDataPlaceList& places, bool usedOnly) {
    places.clear();
    db::Statement q(tr, std::string("SELECT REC,ORDERKBN,NAME,PATH FROM DATAPLACEMAN") +
                            (usedOnly ? " WHERE NAME<>''" : "") + " ORDER BY ORDERKBN,REC");
    while (q.Fetch())
        places.push_back({int(q.AsInt("REC")), int(q.AsInt("ORDERKBN")), q.AsString("NAME"), q.AsString("PATH")});
    q.Close();
}

// The office's first set of places: the data system folder as place 0, the
// others free beside it.
void FillPlaces(db::Transaction& tr) {
    // The separator is stripped because place numbers are appended directly: for SysDir "C:/sys/",
    // place 0 gets "C:/sys" and place 7 gets "C:/sys07".
    const std::string sysDir = WithoutTrailingSlash(Env().SysDir);
    db::Statement ins(tr, "INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH) VALUES(:REC,:ORDERKBN,:NAME,:PATH)");
    for (int rec = 0; rec < kDataPlaceCount; ++rec) {
        std::string name, path = sysDir;
        if (rec == 0) {
            // Only place 0 gets a name, which makes it the one used place; the rest stay free with
            // empty names.
            name = SjisCharCount(sysDir) > 40 ? platform::Sjis("標準の場所") : sysDir;
        } else {
            char number[8];
            // Zero-padded to two digits: 7 gives "07" and 42 gives "42"; rec never exceeds 99
            // here.
            std::snprintf(number, sizeof number, "%.2d", rec);
            path += number;
        }
        // ORDERKBN is rec + 1, so place 0 is shown first and the others follow in number order.
        ins.Set("REC", rec).Set("ORDERKBN", rec + 1).Set("NAME", name).Set("PATH", path);
        ins.Execute();
    }
}

}  // namespace

int TDataPlaceList::IndexOfPlace(int rec) const {
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].Rec == rec) return int(i);
    return -1;
}

// NewPlace reaches the server through this default; replacing FolderOperation changes where its
// folders are checked and made.
TDataPlaceStore::TDataPlaceStore()
    : FolderOperation([](const std::string& operation, const std::string& path) {
          return DM().ServerFileOperation(operation, path);
      }) {}

bool TDataPlaceStore::LoadPlaces(TDataPlaceList& places, bool usedOnly) {
    places.clear();
    return InReportedSystemTransaction(
        "TDataPlaceBox.LoadPlaces", "データの場所の取得に失敗しました。", [&](db::Transaction& tr) {
            // The decision to fill uses a full read whatever usedOnly is, so a table whose places
            // are all free is not filled again.
            TDataPlaceList all;
            ReadPlaces(tr, all, false);
            if (all.empty()) FillPlaces(tr);
            // Read again in the same transaction, so the returned list includes rows FillPlaces
            // just inserted.
            ReadPlaces(tr, places, usedOnly);
        });
}

TDataPlaceList TDataPlaceStore::UsedPlaces() {
    TDataPlaceList places;
    db::Transaction& tr = DM().IBTransactionDEF;
    // Unlike the other operations, this read is not wrapped in InReportedSystemTransaction and
    // never fills the table.
    db::OwnTransaction own(tr);
    ReadPlaces(tr, places, true);
    own.Commit();
    return places;
}

bool TDataPlaceStore::StoreNameAndOrder(const TDataPlaceRec& place, const char* where, const char* message) {
    return InReportedSystemTransaction(where, message, [&](db::Transaction& tr) {
        db::Statement q(tr, "UPDATE DATAPLACEMAN SET ORDERKBN=:ORDERKBN,NAME=:NAME WHERE REC=:REC");
        q.Set("ORDERKBN", place.OrderKbn).Set("NAME", place.Name).Set("REC", place.Rec);
        q.Execute();
    });
}

TDataPlaceStore::TNewResult TDataPlaceStore::NewPlace(TDataPlaceRec& place, const std::string& name,
                                                      bool& folderExisted) {
    // folderExisted is set before anything else and keeps its value even when the result is
    // FolderFailed or Failed.
    folderExisted = FolderOperation("DEXIST", place.Path);
    // When the folder can neither be found nor made, DATAPLACEMAN is not touched.
    if (!folderExisted && !FolderOperation("MKDIR", place.Path)) return TNewResult::FolderFailed;
    TDataPlaceRec named = place;
    named.Name = name;
    const bool stored = InReportedSystemTransaction(
        "TDataPlaceBox.NewPlace", "データの場所の作成に失敗しました。", [&](db::Transaction& tr) {
            db::Statement q(tr, "UPDATE DATAPLACEMAN SET ORDERKBN=:ORDERKBN,NAME=:NAME WHERE REC=:REC");
            q.Set("ORDERKBN", named.OrderKbn).Set("NAME", named.Name).Set("REC", named.Rec);
            q.Execute();
            // The place's data list: its numbered slots, as the main list has.
            db::Statement slots(tr, "SELECT REC FROM SP_DATALIST_INSERT(:REC,:PATH,:MAXCNT)");
            slots.Set("REC", named.Rec).Set("PATH", named.Path).Set("MAXCNT", TDataSentakuListCtl::Capacity());
            // Every row the procedure returns is fetched so that it runs to the end; the returned
            // REC values are not used.
            while (slots.Fetch()) {
            }
            slots.Close();
        });
    if (!stored) return TNewResult::Failed;
    place = std::move(named);
    return TNewResult::Created;
}

bool TDataPlaceStore::RenamePlace(TDataPlaceRec& place, const std::string& name) {
    TDataPlaceRec named = place;
    named.Name = name;
    if (!StoreNameAndOrder(named, "TDataPlaceBox.RenamePlace", "データの場所の名称の変更に失敗しました。")) return false;
    place = std::move(named);
    return true;
}

// Runs in two separate transactions, with the data-file checks in between, so nothing is deleted
// before every folder has been checked.
TDataPlaceStore::TDeleteResult TDataPlaceStore::DeletePlace(TDataPlaceRec& place) {
    std::vector<std::string> folders;
    const bool read = InReportedSystemTransaction(
        "TDataPlaceBox.DeletePlace", "データの場所の削除に失敗しました。", [&](db::Transaction& tr) {
            db::Statement q(tr, "SELECT PASNAME FROM DATALIST_EX WHERE (DATAPLACEREC=:REC) ORDER BY REC");
            q.Set("REC", place.Rec);
            while (q.Fetch()) folders.push_back(q.AsString("PASNAME"));
            q.Close();
        });
    if (!read) return TDeleteResult::Failed;
    // A data set left under the place would lose its entry in the data list.
    for (const std::string& folder : folders)
        if (!core::Trim(folder, " ").empty() && DM().DataFileUsable(folder)) return TDeleteResult::HoldsData;
    // Freeing keeps the row, its Path and its OrderKbn; only the name is emptied, so IsFree
    // becomes true.
    TDataPlaceRec freed = place;
    freed.Name.clear();
    const bool deleted = InReportedSystemTransaction(
        "TDataPlaceBox.DeletePlace", "データの場所の削除に失敗しました。", [&](db::Transaction& tr) {
            db::Statement del(tr, "DELETE FROM DATALIST_EX WHERE DATAPLACEREC=:REC");
            del.Set("REC", freed.Rec);
            del.Execute();
            db::Statement q(tr, "UPDATE DATAPLACEMAN SET ORDERKBN=:ORDERKBN,NAME=:NAME WHERE REC=:REC");
            q.Set("ORDERKBN", freed.OrderKbn).Set("NAME", freed.Name).Set("REC", freed.Rec);
            q.Execute();
        });
    if (!deleted) return TDeleteResult::Failed;
    place = std::move(freed);
    return TDeleteResult::Deleted;
}

bool TDataPlaceStore::SwapOrder(TDataPlaceRec& a, TDataPlaceRec& b) {
    TDataPlaceRec na = a, nb = b;
    // For example, a with order 2 and b with order 5 are stored as 5 and 2; names are written back
    // unchanged with one prepared statement.
    std::swap(na.OrderKbn, nb.OrderKbn);
    const bool stored = InReportedSystemTransaction(
        "TDataPlaceBox.SwapOrder", "データの場所の並び順の変更に失敗しました。", [&](db::Transaction& tr) {
            db::Statement q(tr, "UPDATE DATAPLACEMAN SET ORDERKBN=:ORDERKBN,NAME=:NAME WHERE REC=:REC");
            for (const TDataPlaceRec* p : {&na, &nb}) {
                q.Set("ORDERKBN", p->OrderKbn).Set("NAME", p->Name).Set("REC", p->Rec);
                q.Execute();
            }
        });
    if (!stored) return false;
    a = std::move(na);
    b = std::move(nb);
    return true;
}

// Only db::FbError is caught and reported here; any other exception passes to the caller.
bool CompactDataList(TDataSentakuListCtl& list) {
    try {
        list.CompactRecordNumbers();
        return true;
    } catch (const db::FbError& e) {
        ReportDbError(e, "TDataSentakuBox.DataListRefresh", "データリストの更新に失敗しました。");
    }
    return false;
}

}  // namespace zr::dataset
