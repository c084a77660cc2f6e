// The data list store against the demo system database: stand-alone on the
// embedded engine and client/server through the test server on 127.0.0.1.
#include "dataset/data_list.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <string>
#include <vector>

#include "dataset/data_module.h"
#include "platform/codec.h"
#include "refdb/builder.h"
#include "startup/startup_env.h"
#include "support/demo_environment.h"
#include "support/fb_test_server.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::dataset {

using core::Date;
using platform::Sjis;
using startup::Env;
using startup::TStartupEnv;
using startup::kClientServer;
using startup::kStandAlone;

namespace {

namespace fs = std::filesystem;
enum class Mode { StandAlone, ClientServer };

// Fixture for both modes: each test builds the demo data root in its own temporary folder, points
// the startup environment at it for the mode, and opens the data module as operator 10.
class DataListTest : public testing::TestWithParam<Mode> {
protected:
    // Order matters here: the demo root must exist before the environment can point at it, and the
    // data module is created only after the environment is set. The final assertion makes every
    // test start with the system database connected.
    void SetUp() override {
        std::optional<test::FbTestServer> server;
        if (GetParam() == Mode::ClientServer) {
            ZR_REQUIRE_TEST_SERVER(server);
        }
        // root_ keeps the system folder and the built data sets; Folder() and Slot() read their
        // paths from it.
        root_ = refdb::BuildDemo(dir_.Path());
        TStartupEnv& e = test::ModeEnv(root_, dir_.Path(), server);
        e.OperatorCode = 10;
        CreateDataModule();
        ASSERT_TRUE(DM().fnAccDefConnected());
    }
    // Guarded so that a SetUp that stopped before CreateDataModule does not try to destroy a
    // module that was never made.
    void TearDown() override {
        if (HasDataModule()) DestroyDataModule();
    }

    // Tests use this where stand-alone and client/server give different results for the same data.
    bool StandAlone() const { return GetParam() == Mode::StandAlone; }

    // Runs one statement with Shift_JIS text parameters on the system
    // database and commits it.
    static void ExecDef(const std::string& sql, const std::vector<std::pair<std::string, std::string>>& texts = {}) {
        // Each call starts and commits its own transaction, so the change is visible to the list
        // queries a test runs afterwards.
        db::Transaction& tr = DM().IBTransactionDEF;
        tr.Start();
        db::Statement q(tr, sql);
        // The values are bound as named parameters, so Shift_JIS text and quotes reach the
        // database as data.
        for (const auto& [name, value] : texts) q.Set(name, value);
        q.Execute();
        tr.Commit();
    }
    // Looks up the built data set whose record number is record; it gives an empty string when no
    // demo data set has that number.
    std::string Folder(int record) const {
        for (const refdb::BuiltDataset& d : root_.Datasets)
            if (d.Record == record) return d.Folder.string();
        return {};
    }
    std::string Slot(int record) const {
        // Eight bytes hold up to seven digits and the terminator; "%.4d" pads to four digits, so
        // 50 gives "0050" and the path SysDir/DATA/0050.
        char name[8];
        std::snprintf(name, sizeof name, "%.4d", record);
        return (root_.SysDir / "DATA" / name).string();
    }
    // Record numbers in listing order, so tests can compare an ordering with one vector.
    static std::vector<int> Recs(const TDataSentakuListCtl& list) {
        std::vector<int> out;
        for (const auto& e : list.Entries()) out.push_back(e.Rec);
        return out;
    }
    // Merged parent 1 with two distributed data sets in its own folder.
    void AddChildrenOfRecordOne() {
        // The parent is flagged merged (GASSAN=1) before its children, which carry GASSAN=10, are
        // inserted.
        ExecDef("UPDATE DATALIST SET GASSAN=1 WHERE REC=1");
        // Row 2 is inserted before row 1, so the listing test shows that children come back in
        // ROWNO order rather than insert order.
        for (int row : {2, 1})
            ExecDef("INSERT INTO CHILD_DATALIST (GROUPID,REC,ROWNO,PASNAME,ENTTEXT,GASSAN) VALUES "
                    "(10000,1,:ROWNO,:PASNAME,:ENTTEXT,10)",
                    {{"ROWNO", std::to_string(row)},
                     {"PASNAME", Folder(1) + "/000" + std::to_string(row)},
                     {"ENTTEXT", Sjis(row == 1 ? "支店A" : "支店B")}});
    }

    test::TempDir dir_;
    test::MessageRecorder messages_;
    refdb::BuiltRoot root_;
};

TEST_P(DataListTest, ListingOrdersPutFreeSlotsLastAndAttachChildren) {
    AddChildrenOfRecordOne();
    TDataSentakuListCtl list;
    // A new list takes its mode from the environment that SetUp set for this parameter.
    ASSERT_EQ(list.Mode, Env().ConnectMode);

    ASSERT_TRUE(list.Execute(false, 1, "", false));
    // The demo has 120 numbered slots, and this listing includes every slot, free or not, in
    // record order 1 to 120.
    ASSERT_EQ(list.Entries().size(), 120u);
    std::vector<int> all(120);
    for (int i = 0; i < 120; ++i) all[size_t(i)] = i + 1;
    EXPECT_EQ(Recs(list), all);
    const TDataSentakuRec& first = list.Entries().front();
    EXPECT_EQ(first.DataCode, "G001");
    EXPECT_EQ(first.Nendo, 12);
    // The period is shown as start and end dates in yyyy/mm/dd form, joined by the full-width
    // separator.
    EXPECT_EQ(first.PeriodText, Sjis("2024/01/01 ～ 2024/12/31"));
    EXPECT_EQ(first.PasName, Folder(1));
    EXPECT_EQ(first.LocalPath, Folder(1));
    EXPECT_EQ(first.GroupId, 10000);
    ASSERT_EQ(first.ChildCount(), 2);
    // A child's display name is its row number in two digits, a space and its entry text.
    EXPECT_EQ(first.Children[0].DispName, Sjis("01 支店A"));
    EXPECT_EQ(first.Children[1].DispName, Sjis("02 支店B"));
    EXPECT_EQ(first.Children[1].RowNo, 2);
    EXPECT_TRUE(first.Children[0].IsChild());
    // The list's own Children() collects the children of every entry; record 1 is the only parent
    // here.
    EXPECT_EQ(list.Children().size(), 2u);
    // Entry 7 is record 8, which has no period dates, so its text is only the separator.
    EXPECT_EQ(list.Entries()[7].PeriodText, Sjis("～"));

    // By data name: the six named data sets in name order, then every free
    // slot by record number.
    ASSERT_TRUE(list.Execute(false, 2, "", false));
    ASSERT_EQ(list.Entries().size(), 120u);
    std::vector<std::string> names;
    // Only the first six entries are named data sets; the checks below cover the free slots that
    // follow them.
    for (size_t i = 0; i < 6; ++i) names.push_back(list.Entries()[i].DataName);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); }));
    const std::vector<int> byName = Recs(list);
    const std::vector<int> rest(byName.begin() + 6, byName.end());
    // The free slots begin at record 7, which means records 1 to 6 are the named ones.
    EXPECT_EQ(rest.front(), 7);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));

    // By fiscal year descending: 32, 15, 12, 12, 7, 6; the free slots follow
    // in descending record order.
    ASSERT_TRUE(list.Execute(false, 3, "", true));
    const std::vector<int> byYear = Recs(list);
    // Descending by year gives years 32, 15, 12, 12, 7 and 6, which are records 4, 3, 5, 1, 2 and
    // 6. Record 5 comes before record 1 within year 12. The first free slot is 120, the highest.
    EXPECT_EQ(std::vector<int>(byYear.begin(), byYear.begin() + 7), (std::vector<int>{4, 3, 5, 1, 2, 6, 120}));
    // The lowest free slot, record 7, ends the descending listing.
    EXPECT_EQ(byYear.back(), 7);

    // Filter 1 keeps only the named data sets.
    list.NameFilter = 1;
    ASSERT_TRUE(list.Execute(false, 1, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Filter 2 keeps only the free slots: 120 minus the 6 named ones gives 114, starting at record
    // 7.
    list.NameFilter = 2;
    ASSERT_TRUE(list.Execute(false, 1, "", false));
    ASSERT_EQ(list.Entries().size(), 114u);
    EXPECT_EQ(list.Entries().front().Rec, 7);
    EXPECT_TRUE(std::all_of(list.Entries().begin(), list.Entries().end(),
                            [](const TDataSentakuRec& e) { return TDataSentakuListCtl::IsFreeSlot(e); }));

    list.NameFilter = 1;
    // The year filter narrows the named data sets to the two of fiscal year 12, records 1 and 5.
    list.NendoFilter = 12;
    ASSERT_TRUE(list.Execute(false, 1, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{1, 5}));
    // The recorder holds every message the code reported, so an empty recorder means no error was
    // shown during the test.
    EXPECT_TRUE(messages_.entries.empty());
}

TEST_P(DataListTest, ExcludeTakenHidesSharedDataTakenOutOnlyStandAlone) {
    // KYOYULOCK=1 marks record 2 as shared data that has been taken out.
    ExecDef("UPDATE DATALIST SET KYOYULOCK=1 WHERE REC=2");
    TDataSentakuListCtl list;
    list.NameFilter = 1;
    ASSERT_TRUE(list.Execute(true, 1, "", false));
    // With the exclude flag set, record 2 is hidden only in stand-alone mode; client/server still
    // lists all six.
    if (StandAlone())
        EXPECT_EQ(Recs(list), (std::vector<int>{1, 3, 4, 5, 6}));
    else
        EXPECT_EQ(Recs(list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Without the flag, all six named data sets come back, because NameFilter is still 1.
    ASSERT_TRUE(list.Execute(false, 1, "", false));
    EXPECT_EQ(list.Entries().size(), 6u);
}

TEST_P(DataListTest, QuotesInConditionsCodesAndPathsAreBoundNotPasted) {
    const std::string shougou = Sjis("O'Hara不動産");
    // The folder path contains an apostrophe. It is registered as record 8, and the non-empty
    // ENTTEXT makes record 8 a named entry.
    const std::string oddFolder = (root_.SysDir / "it's" / "DATA" / "0008").string();
    ExecDef("UPDATE DATALIST SET SHOUGOU=:SHOUGOU WHERE REC=3", {{"SHOUGOU", shougou}});
    ExecDef("UPDATE DATALIST SET PASNAME=:PASNAME,ENTTEXT='x' WHERE REC=8", {{"PASNAME", oddFolder}});
    TDataSentakuListCtl list;

    list.ShougouFilter = shougou;
    // The filter with an apostrophe matches record 3 exactly.
    ASSERT_TRUE(list.Execute(false, 1, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{3}));
    // This filter would match every row if it were pasted into the statement. Since it is compared
    // as plain text, it matches none.
    list.ShougouFilter = "x' OR '1'='1";
    ASSERT_TRUE(list.Execute(false, 1, "", false));
    EXPECT_TRUE(list.Entries().empty());

    // The caller's order must be one of the store's own clauses.
    list.ShougouFilter.clear();
    list.NameFilter = 1;
    // Order 0 takes the caller's clause. It is accepted here, and the named records 1 to 6 and 8
    // come back in descending order.
    ASSERT_TRUE(list.Execute(false, 0, "ORDER BY REC DESC", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{8, 6, 5, 4, 3, 2, 1}));
    // A clause with a second statement appended is refused, and the list is left empty.
    EXPECT_FALSE(list.Execute(false, 0, "ORDER BY REC; DELETE FROM DATALIST", false));
    EXPECT_TRUE(list.Entries().empty());

    EXPECT_TRUE(list.IsDataPathToroku(oddFolder));
    EXPECT_FALSE(list.IsDataPathToroku("' OR ''='"));
    TDataSentakuRec found;
    // A return value of 1 means the path was found; the odd folder leads back to record 8.
    ASSERT_EQ(list.FindDataListRecordByPath(oddFolder, found), 1);
    EXPECT_EQ(found.Rec, 8);

    // A data code and names with quotes survive a write and a read.
    TDataListRec e;
    e.Rec = 9;
    // Slot 9 is read first, so the update writes the stored row plus the fields set below.
    ASSERT_TRUE(list.GetDataListRecord(0, e, true));
    e.DataCode = "A'01";
    e.DataName = Sjis("山田'商店");
    e.Shougou = "'";
    e.Kishu = Date(2025, 4, 1);
    e.Kimatu = Date(2026, 3, 31);
    // Yobi2 is included to show that a spare field is written and read back too.
    e.Yobi2 = "keep";
    ASSERT_TRUE(list.UpdateDataListRecord(e, true, true));
    TDataListRec back;
    back.Rec = 9;
    ASSERT_TRUE(list.GetDataListRecord(0, back, true));
    EXPECT_EQ(back.DataCode, "A'01");
    EXPECT_EQ(back.DataName, e.DataName);
    EXPECT_EQ(back.Shougou, "'");
    EXPECT_EQ(back.Yobi2, "keep");
    // The period text is rebuilt on reading, from the Kishu and Kimatu dates that were written.
    EXPECT_EQ(back.PeriodText, Sjis("2025/04/01 ～ 2026/03/31"));
    EXPECT_TRUE(messages_.entries.empty());
}

TEST_P(DataListTest, LookUpsByRecordFolderAndFreeNumber) {
    AddChildrenOfRecordOne();
    TDataSentakuListCtl list;

    TDataListRec e;
    e.Rec = 3;
    // Lookup kind 0 finds the row by e.Rec; kind 1, used below, finds it by PasName.
    ASSERT_TRUE(list.GetDataListRecord(0, e, true));
    EXPECT_EQ(e.DataCode, "F003");
    EXPECT_EQ(e.CodeType, 2);
    EXPECT_EQ(e.PasName, Folder(3));
    EXPECT_FALSE(TDataSentakuListCtl::IsFreeSlot(e));
    // The record is reset so no field read for record 3 remains; record 9999 has no row, so the
    // lookup fails.
    e = TDataListRec();
    e.Rec = 9999;
    EXPECT_FALSE(list.GetDataListRecord(0, e, true));

    TDataListRec byPath;
    byPath.PasName = Folder(4);
    ASSERT_TRUE(list.GetDataListRecord(1, byPath, true));
    EXPECT_EQ(byPath.Rec, 4);

    // Record number, row number and kGassanChild together address a row of CHILD_DATALIST; row 2
    // is branch B.
    TDataListRec child;
    child.Rec = 1;
    child.RowNo = 2;
    child.Gassan = kGassanChild;
    ASSERT_TRUE(list.GetDataListRecord(0, child, true));
    EXPECT_EQ(child.DataName, Sjis("支店B"));

    TDataSentakuRec found;
    ASSERT_EQ(list.FindDataListRecordByPath(Folder(1), found), 1);
    EXPECT_EQ(found.Rec, 1);
    EXPECT_EQ(found.LocalPath, Folder(1));
    // FindDataListRecordByPath attaches children only in stand-alone mode.
    if (StandAlone()) {
        ASSERT_EQ(found.ChildCount(), 2);
        EXPECT_EQ(found.Children[0].DispName, Sjis("01 支店A"));
    } else {
        EXPECT_EQ(found.ChildCount(), 0);  // children are a stand-alone matter
    }
    // A path with no row returns 0 and leaves found cleared: record 0 and an empty path.
    EXPECT_EQ(list.FindDataListRecordByPath((dir_ / "elsewhere").string(), found), 0);
    EXPECT_EQ(found.Rec, 0);
    EXPECT_TRUE(found.PasName.empty());

    EXPECT_EQ(list.GetDataListRecNo(Folder(4)), 4);
    EXPECT_EQ(list.GetDataListRecNo((dir_ / "elsewhere").string()), 0);
    // With 120 rows, argument 1 gives 121, one past the highest record; at the end of the write
    // test, argument 0 gives the highest record itself.
    EXPECT_EQ(list.GetDataFolderName(1), 121);
    // Registered paths are compared without regard to ASCII case.
    EXPECT_TRUE(list.IsDataPathToroku(platform::SjisAsciiUpper(Folder(2))));
    // Slot 50 has a row whose path is its own slot folder. Slot 121 has no row.
    EXPECT_TRUE(list.IsDataPathToroku(Slot(50)));
    EXPECT_FALSE(list.IsDataPathToroku(Slot(121)));

    TDataListRec slot;
    slot.Rec = 7;
    ASSERT_TRUE(list.GetDataListRecord(0, slot, true));
    // Record 7 is free. It stays free when its name is set to the store's own free-area name.
    EXPECT_TRUE(TDataSentakuListCtl::IsFreeSlot(slot));
    slot.DataName = TDataSentakuListCtl::FreeAreaName();
    EXPECT_TRUE(TDataSentakuListCtl::IsFreeSlot(slot));
    EXPECT_TRUE(messages_.entries.empty());
}

TEST_P(DataListTest, LocalFoldersConvertToRegisteredPathsAndBack) {
    AddChildrenOfRecordOne();
    // Record 12 is shared data registered on a server share and taken out.
    ExecDef("UPDATE DATALIST SET PASNAME='/srv/share/sv0003',NETDRIVE=1,KYOYULOCK=1,ENTTEXT='s' WHERE REC=12");
    // Record 13 claims to be shared but has no registered path.
    ExecDef("UPDATE DATALIST SET PASNAME='',NETDRIVE=1 WHERE REC=13");
    TDataSentakuListCtl list;
    const std::string sys = root_.SysDir.string();

    // what labels the case, path is the input, and share, taken and shared are the results
    // expected in stand-alone mode.
    struct Case {
        std::string what, path, share;
        int taken, shared;
    };
    std::vector<Case> cases{
        {"slot of a shared row", sys + "/DATA/0012", "/srv/share/sv0003", 1, 1},
        {"child folder, lower-case data", sys + "/data/0012/0003", "/srv/share/sv0003/0003", 1, 1},
        {"registered data set", Folder(3), Folder(3), 0, 0},
        {"registered child", Folder(1) + "/0002", Folder(1) + "/0002", 0, 0},
        {"outside DATA", (dir_ / "elsewhere" / "0012").string(), (dir_ / "elsewhere" / "0012").string(), 0, 0},
        {"free slot registered as itself", Slot(40), Slot(40), 0, 0},
    };
    for (const Case& c : cases) {
        // The outputs start at sentinel values, so each check shows that the conversion wrote
        // them.
        std::string share = "untouched";
        int taken = -1, shared = -1;
        ASSERT_TRUE(list.ConvLocalPathToSharePath(c.path, share, taken, shared)) << c.what;
        if (StandAlone()) {
            EXPECT_EQ(share, c.share) << c.what;
            EXPECT_EQ(taken, c.taken) << c.what;
            EXPECT_EQ(shared, c.shared) << c.what;
        } else {
            EXPECT_EQ(share, c.path) << c.what;
            EXPECT_EQ(taken, 0) << c.what;
            EXPECT_EQ(shared, 0) << c.what;
        }
    }
    std::string share;
    int taken = 0, shared = 0;
    // A path of nothing but blanks is refused.
    EXPECT_FALSE(list.ConvLocalPathToSharePath(" \t", share, taken, shared));

    // Registered → local: a shared row is opened in the data system folder
    // under its record number, its child one level further down.
    TDataListRec row;
    row.Rec = 12;
    ASSERT_TRUE(list.GetDataListRecord(0, row, true));
    EXPECT_EQ(row.PasName, "/srv/share/sv0003");
    // The shared row's local copy is the system folder plus the four-digit record number, with no
    // DATA level in between.
    EXPECT_EQ(row.LocalPath, sys + "/0012");
    EXPECT_EQ(row.NetDrive, 1);
    TDataListRec sharedChild = row;
    sharedChild.Gassan = kGassanChild;
    sharedChild.PasName = "/srv/share/sv0003/0002";
    // The child's local path adds the last part of its share path, 0002, below the parent's local
    // folder.
    EXPECT_EQ(TDataSentakuListCtl::LocalPathOf(sharedChild), sys + "/0012/0002");
    row = TDataListRec();
    row.Rec = 13;
    ASSERT_TRUE(list.GetDataListRecord(0, row, true));
    // Record 13 reads back as not shared and with no local path, because it has no registered
    // path.
    EXPECT_EQ(row.NetDrive, 0);
    EXPECT_EQ(row.LocalPath, "");

    // The local copy's folder finds its row.
    TDataListRec copy;
    // The lookup by path (kind 1) finds record 12 from its local copy's folder only in stand-alone
    // mode.
    copy.PasName = sys + "/0012";
    if (StandAlone()) {
        ASSERT_TRUE(list.GetDataListRecord(1, copy, true));
        EXPECT_EQ(copy.Rec, 12);
        EXPECT_EQ(copy.LocalPath, sys + "/0012");
    } else {
        EXPECT_FALSE(list.GetDataListRecord(1, copy, true));
    }
    EXPECT_TRUE(messages_.entries.empty());
}

TEST_P(DataListTest, WritesKeepSlotsAndExtraRowsInOrder) {
    AddChildrenOfRecordOne();
    TDataSentakuListCtl list;

    // Emptying a merged slot takes its children with it; the slot stays.
    TDataListRec one;
    one.Rec = 1;
    ASSERT_TRUE(list.GetDataListRecord(0, one, true));
    const std::string folder = one.PasName;
    // Clearing is given the folder the slot had. Rec is set again afterwards so the update
    // addresses slot 1 whatever the clear left in it.
    TDataSentakuListCtl::ClearDataListRecord(one, folder);
    one.Rec = 1;
    ASSERT_TRUE(list.UpdateDataListRecord(one, true, true));
    list.NameFilter = 0;
    ASSERT_TRUE(list.Execute(false, 1, "", false));
    // All 120 slots are still listed, but the children are gone and record 1 now counts as free.
    EXPECT_EQ(list.Entries().size(), 120u);
    EXPECT_TRUE(list.Children().empty());
    EXPECT_TRUE(TDataSentakuListCtl::IsFreeSlot(list.Entries().front()));

    // A record that has only a number and no data is refused by update, insert and delete alike.
    TDataListRec blank;
    blank.Rec = 2;
    EXPECT_FALSE(list.UpdateDataListRecord(blank, true, true));
    EXPECT_FALSE(list.InsertDataListRecord(blank, true));
    EXPECT_FALSE(list.DeleteDataListRecord(blank, true));

    // Extra rows of the client/server list: appended after the highest
    // number, deleted by path, and closed up without gaps.
    list.Mode = kClientServer;
    for (const char* path : {"/srv/a", "/srv/b", "/srv/c", "/srv/d"}) {
        TDataListRec extra;
        extra.PasName = path;
        extra.DataName = "n";
        ASSERT_TRUE(list.InsertDataListRecord(extra, true)) << path;
    }
    // The four inserts took the numbers 121 to 124.
    EXPECT_EQ(list.GetDataFolderName(0), 124);
    // These two updates leave gaps: a=121, b=122, c=125, d=130. After b is deleted, compacting
    // renumbers c and d to 122 and 123.
    ExecDef("UPDATE DATALIST SET REC=130 WHERE REC=124");
    ExecDef("UPDATE DATALIST SET REC=125 WHERE REC=123");
    TDataListRec b;
    b.PasName = "/srv/b";
    ASSERT_TRUE(list.DeleteDataListRecord(b, true));
    list.CompactRecordNumbers();
    list.NameFilter = 0;
    ASSERT_TRUE(list.Execute(false, 1, "", false));
    std::vector<std::string> tail;
    for (const auto& e : list.Entries())
        if (e.Rec > 120) tail.push_back(std::to_string(e.Rec) + e.PasName);
    EXPECT_EQ(tail, (std::vector<std::string>{"121/srv/a", "122/srv/c", "123/srv/d"}));

    // A numbered slot is never deleted.
    TDataListRec slot;
    // Deleting slot 50 by its path still returns true, but the row stays registered.
    slot.PasName = Slot(50);
    ASSERT_TRUE(list.DeleteDataListRecord(slot, true));
    EXPECT_TRUE(list.IsDataPathToroku(Slot(50)));
    EXPECT_TRUE(messages_.entries.empty());
}

TEST_P(DataListTest, NextServerFolderNameFollowsTheGreatestOfItsPath) {
    TDataSentakuListCtl list;
    // An empty SERVERDATALIST starts the numbering at sv0001.
    EXPECT_EQ(list.GetNextServerFolderName("/srv/share", 1), "sv0001");
    int rec = 0;
    // REC counts 1 to 4. Only sv0003 and sv0009 lie directly under /srv/share; the /srv/shared and
    // /srv/other rows must not count.
    for (const char* path : {"/srv/share/sv0003", "/srv/share/sv0009", "/srv/shared/sv0050", "/srv/other/sv0070"})
        ExecDef("INSERT INTO SERVERDATALIST (GROUPID,DRIVELETTER,REC,PASNAME) VALUES (10000,'/',:REC,:PASNAME)",
                {{"REC", std::to_string(++rec)}, {"PASNAME", path}});
    // With 9 as the greatest number, argument 1 gives sv0010 and argument 2 gives sv0011. A
    // trailing slash on the path gives the same result.
    EXPECT_EQ(list.GetNextServerFolderName("/srv/share", 1), "sv0010");
    EXPECT_EQ(list.GetNextServerFolderName("/srv/share/", 2), "sv0011");
    // "%" and "_" of a path are its own characters, not wildcards.
    EXPECT_EQ(list.GetNextServerFolderName("/srv/sh%", 1), "sv0001");
    EXPECT_EQ(list.GetNextServerFolderName("/srv/shar_", 1), "sv0001");
    EXPECT_TRUE(messages_.entries.empty());
}

// Every DataListTest runs once per mode; the name generator gives the readable suffixes StandAlone
// and ClientServer.
INSTANTIATE_TEST_SUITE_P(Modes, DataListTest, testing::Values(Mode::StandAlone, Mode::ClientServer),
                         [](const testing::TestParamInfo<Mode>& i) {
                             return i.param == Mode::StandAlone ? "StandAlone" : "ClientServer";
                         });

// The system database is never connected here: a query would fail and be
// reported.
class DataListWithoutDatabaseTest : public testing::Test {
protected:
    // The environment is reset and given only a system folder, a group and an operator. No
    // database is built or connected.
    void SetUp() override {
        TStartupEnv& e = Env();
        e = TStartupEnv();
        e.SysDir = "/home/office/data";
        e.GroupId = 10000;
        e.OperatorCode = 10;
        CreateDataModule();
    }
    void TearDown() override {
        if (HasDataModule()) DestroyDataModule();
        // The environment is reset again so that later tests do not inherit this folder and group.
        Env() = TStartupEnv();
    }
    test::MessageRecorder messages_;
};

TEST_F(DataListWithoutDatabaseTest, ClientServerConversionNeedsNoQuery) {
    TDataSentakuListCtl list;
    list.Mode = kClientServer;
    std::string share;
    int taken = 5, shared = 5;
    // In client/server mode the folder is returned as it is and both flags are zeroed, without any
    // query being made.
    ASSERT_TRUE(list.ConvLocalPathToSharePath(std::string("/home/office/DATA/0012"), share, taken, shared));
    EXPECT_EQ(share, std::string("/home/office/DATA/0012"));
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(shared, 0);
    EXPECT_TRUE(messages_.entries.empty());
    // Stand-alone the same folder is looked up in the system database, which
    // is not there.
    list.Mode = kStandAlone;
    EXPECT_FALSE(list.ConvLocalPathToSharePath("/home/office/DATA/0012", share, taken, shared));
    EXPECT_FALSE(messages_.entries.empty());
}

TEST_F(DataListWithoutDatabaseTest, DataSetInformationFillsAnEntry) {
    TDataSentakuListCtl list;
    TDataInfomationRec info;
    info.STATUS = kDataLocked;
    // This follows the log-on code form group × 10000 + operator, so group 10000 and operator 10
    // give 100000010. The entry's DataLock comes out as 10.
    info.OPCODE = 10 + 10000 * 10000;
    info.SHARE_STATUS = kShareTaken;
    info.SHARE_OPCODE = 10;
    info.CODE = "K'9";
    info.SHOUGOU = Sjis("森川商店");
    info.NENDO = 3;
    info.KISHU = "2025/01/01";
    // An end date that cannot be parsed reads as a null date, so the period text ends after the
    // separator.
    info.KIMATU = "not a date";
    info.MAJOR = 9;
    info.VER_TEXT = "9.0";
    TDataListRec e;
    e.Rec = 5;
    e.RowNo = 2;
    e.PasName = std::string("/home/office/DATA/0005/0002");
    list.SetDataListRecordFromInfo(info, e);
    EXPECT_EQ(e.DataLock, 10);
    EXPECT_EQ(e.KyoyuLock, 1);
    EXPECT_EQ(e.Gassan, kGassanChild);
    EXPECT_EQ(e.DataName, Sjis("森川商店"));
    EXPECT_EQ(e.DispName, e.DataName);
    EXPECT_EQ(e.Kishu, Date(2025, 1, 1));
    EXPECT_TRUE(e.Kimatu.IsNull());
    EXPECT_EQ(e.PeriodText, Sjis("2025/01/01 ～ "));
    EXPECT_EQ(e.LocalPath, std::string("/home/office/DATA/0005/0002"));

    // When the data set is in use rather than locked and shared by operator 20, both lock fields
    // are 0, and DATALISTNAME gives the name in place of the trade name.
    info.STATUS = kDataInUse;
    info.SHARE_OPCODE = 20;
    info.DATALISTNAME = "own";
    TDataListRec other;
    list.SetDataListRecordFromInfo(info, other);
    EXPECT_EQ(other.DataLock, 0);
    EXPECT_EQ(other.KyoyuLock, 0);
    EXPECT_EQ(other.DataName, "own");
    EXPECT_EQ(other.Gassan, kGassanNormal);

    TDataSentakuRec parent;
    for (const char* n : {"a", "b", "c"}) {
        TDataListRec c;
        c.DataName = n;
        parent.Children.push_back(c);
    }
    // Removing the first child renumbers the display names of the rest, starting again at 01.
    TDataSentakuListCtl::RemoveChild(parent, 0);
    ASSERT_EQ(parent.ChildCount(), 2);
    EXPECT_EQ(parent.Children[0].DispName, "01 b");
    EXPECT_EQ(parent.Children[1].DispName, "02 c");
}

TEST(DataStatusText, EveryStateHasItsText) {
    const std::vector<std::pair<int, std::string>> cases{
        {0, "－"},        {1, "－"},          {2, "使用中"},     {3, "データロック中"}, {4, "保存中"},
        {5, "復元中"},    {6, "コピー中"},    {7, "貼り付け中"}, {8, "削除中"},         {9, "新規作成中"},
        {10, "破損"},     {11, "状態不明"},   {-1, "状態不明"},
    };
    // Status 11 and the out-of-range value -1 give the same text.
    for (const auto& [status, text] : cases) EXPECT_EQ(TDataSentakuListCtl::DataStatusText(status), text) << status;
}

}  // namespace
}  // namespace zr::dataset
