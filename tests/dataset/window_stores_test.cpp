// The stores the windows keep their rows in: window sizes and search
// conditions on the system database, the process history on the data set.
// Against the demo data root on the embedded engine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dataset/data_module.h"
#include "dataset/form_size_store.h"
#include "dataset/process_history.h"
#include "dataset/search_condition_store.h"
#include "platform/codec.h"
#include "startup/startup_env.h"
#include "support/demo_environment.h"
#include "support/message_recorder.h"

namespace zr::dataset {

namespace {

using platform::Sjis;

constexpr int kLogonCode = 10000 * 10000 + 10;  // group 10000, demo operator 10

// The rows a query gives, each column as text.
std::vector<std::vector<std::string>> Rows(db::Transaction& tr, const std::string& sql, int opCode) {
    std::vector<std::vector<std::string>> rows;
    db::OwnTransaction own(tr);
    db::Statement q(tr, sql);
    q.Set("OPCODE", opCode);
    while (q.Fetch()) {
        std::vector<std::string> row;
        for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.AsString(i));
        rows.push_back(row);
    }
    q.Close();
    own.Commit();
    return rows;
}

class WindowStoresTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(DM().fnAccDefConnected()); }

    std::vector<std::vector<std::string>> FormRows(int opCode) {
        return Rows(DM().IBTransactionDEF,
                    "SELECT FMNAME,FMTOP,FMLEFT,FMHEIGHT,FMWIDTH,DEFHEIGHT,DEFWIDTH FROM FORMRSIZE "
                    "WHERE OPCODE=:OPCODE ORDER BY FMNAME",
                    opCode);
    }

    test::MessageRecorder recorder;  // a database error would show here
    test::DemoEnvironment env;
};

bool Same(const TFormRect& a, const TFormRect& b) {
    return a.Top == b.Top && a.Left == b.Left && a.Height == b.Height && a.Width == b.Width;
}

}  // namespace

// A form without a row takes the initial rectangle, which becomes its row
// and its default size; later loads give what was stored, per operator and
// form, and the default size stays.
TEST_F(WindowStoresTest, FormSizeIsInsertedWhenMissingAndThenKept) {
    const TFormRect initial{0, 0, 648, 1012};
    TFormSizeLoad load = LoadFormSize(kLogonCode, "DataSentakuForm", initial);
    ASSERT_TRUE(load.Ok);
    ASSERT_TRUE(load.Rect);
    EXPECT_TRUE(Same(*load.Rect, initial));

    ASSERT_TRUE(StoreFormSize(kLogonCode, "DataSentakuForm", {50, 40, 500, 700}));
    load = LoadFormSize(kLogonCode, "DataSentakuForm", initial);
    ASSERT_TRUE(load.Ok && load.Rect);
    EXPECT_TRUE(Same(*load.Rect, {50, 40, 500, 700}));
    // Another form and another operator each get their own row.
    load = LoadFormSize(kLogonCode, "OtherForm", {0, 0, 300, 400});
    ASSERT_TRUE(load.Ok && load.Rect);
    EXPECT_TRUE(Same(*load.Rect, {0, 0, 300, 400}));
    load = LoadFormSize(kLogonCode + 1, "DataSentakuForm", initial);
    ASSERT_TRUE(load.Ok && load.Rect);
    EXPECT_TRUE(Same(*load.Rect, initial));

    EXPECT_EQ(FormRows(kLogonCode), (std::vector<std::vector<std::string>>{
                                        {"DataSentakuForm", "50", "40", "500", "700", "648", "1012"},
                                        {"OtherForm", "0", "0", "300", "400", "300", "400"},
                                    }));
    EXPECT_EQ(FormRows(kLogonCode + 1).size(), 1u);
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
    EXPECT_TRUE(recorder.entries.empty()) << recorder.All();

    // Without the system database nothing is read or written.
    DM().AccDefDisconnect();
    load = LoadFormSize(kLogonCode, "DataSentakuForm", initial);
    EXPECT_FALSE(load.Ok);
    EXPECT_FALSE(load.Rect);
    EXPECT_FALSE(StoreFormSize(kLogonCode, "DataSentakuForm", initial));
    EXPECT_TRUE(recorder.entries.empty()) << recorder.All();
}

// A name longer than the table keeps is a database error: reported, nothing
// taken, the transaction ended.
TEST_F(WindowStoresTest, FormSizeErrorIsReported) {
    const TFormSizeLoad load = LoadFormSize(kLogonCode, std::string(300, 'F'), {0, 0, 648, 1012});
    EXPECT_FALSE(load.Ok);
    EXPECT_FALSE(load.Rect);
    EXPECT_TRUE(recorder.Told("画面サイズの読み込みに失敗しました。")) << recorder.All();
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
}

// Opening a job ends the record a run left open as an abnormal end; closing
// ends it as a normal end. An error is reported and thrown on.
TEST_F(WindowStoresTest, ProcessHistoryEndsAnAbandonedRecordOnOpening) {
    env.Connect(1);
    const std::string job = Sjis("データ選択");
    auto open = [&] {
        return Rows(DM().IBTransactionDAT, "SELECT JOBNAME,PCNAME,OPENTIME FROM OPINF WHERE OPCODE=:OPCODE",
                    kLogonCode);
    };
    auto ended = [&] {
        return Rows(DM().IBTransactionDAT, "SELECT JOBNAME,STATE FROM OPINFLOG WHERE OPCODE=:OPCODE ORDER BY STATE",
                    kLogonCode);
    };

    OpenProcessHistory(kLogonCode, job, "pc-1", "2026-01-02 03:04:05");
    OpenProcessHistory(kLogonCode, job, "pc-2", "2026-01-02 04:05:06");
    ASSERT_EQ(open().size(), 1u);
    EXPECT_EQ(open()[0][0], job);
    EXPECT_EQ(open()[0][1], "pc-2");
    EXPECT_EQ(open()[0][2], "2026-01-02 04:05:06");
    CloseProcessHistory(kLogonCode, job);
    EXPECT_TRUE(open().empty());
    EXPECT_EQ(ended(), (std::vector<std::vector<std::string>>{{job, Sjis("エラー終了")}, {job, Sjis("正常終了")}}));
    EXPECT_TRUE(recorder.entries.empty()) << recorder.All();

    EXPECT_THROW(OpenProcessHistory(kLogonCode, std::string(300, 'J'), "pc-1", "2026-01-02 03:04:05"), db::FbError);
    EXPECT_TRUE(recorder.Told("処理履歴の書き込みに失敗しました。")) << recorder.All();
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());

    // Without a data set nothing is written and nothing fails.
    env.Disconnect();
    EXPECT_NO_THROW(OpenProcessHistory(kLogonCode, job, "pc-1", "2026-01-02 03:04:05"));
}

// The sort column the table stores and the data selection's grid column
// map both ways; anything else is 0.
TEST(SearchConditionSortColumn, MapsStoredAndGridColumnsBothWays) {
    const int stored[] = {1, 2, 3, 4, 5, 6};
    const int grid[] = {2, 3, 4, 5, 6, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(SortColumnFromStored(stored[i]), grid[i]) << stored[i];
        EXPECT_EQ(SortColumnToStored(grid[i]), stored[i]) << grid[i];
    }
    for (int other : {-1, 0, 7, 100}) {
        EXPECT_EQ(SortColumnFromStored(other), 0) << other;
        EXPECT_EQ(SortColumnToStored(other), 0) << other;
    }
}

class SearchConditionStoreTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::optional<test::FbTestServer> server;
        if (GetParam()) ZR_REQUIRE_TEST_SERVER(server);
        env_.emplace(std::nullopt, server);
        startup::Env().OperatorCode = 12;
        ASSERT_TRUE(DM().fnAccDefConnected());
    }
    // The operator's rows: list type, then every stored column as text.
    std::vector<std::vector<std::string>> StoredRows() {
        return Rows(DM().IBTransactionDEF,
                    "SELECT LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,"
                    "SORTTYPE FROM KENSAKUJYOKEN WHERE OPCODE=:OPCODE ORDER BY LISTTYPE",
                    12);
    }

    test::MessageRecorder recorder;
    std::optional<test::DemoEnvironment> env_;
};

INSTANTIATE_TEST_SUITE_P(Modes, SearchConditionStoreTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ClientServer" : "StandAlone"; });

// The first read inserts the cleared record for the logged-on operator; an
// update stores every condition and the sort (as the table numbers it), the
// sort update the sort alone; the next read gives it all back in the grid's
// numbering. The shared-server list keeps a row of its own.
TEST_P(SearchConditionStoreTest, SelectInsertsTheClearedRowAndUpdatesStoreWhatTheyName) {
    TKensakuJyokenStore store;
    TDataKensakuRec rec;
    rec.OpCode = 99;
    rec.DataName = "left over";
    rec.SortCol = 4;
    ASSERT_TRUE(store.SelectRecord(rec));
    EXPECT_EQ(rec.OpCode, 12);
    EXPECT_EQ(rec.DataName, "");
    EXPECT_EQ(rec.SortCol, 0);
    using Table = std::vector<std::vector<std::string>>;
    EXPECT_EQ(StoredRows(), (Table{{"0", "0", "0", "0", "", "", "0", "", "", "0", "0"}}));

    rec.JyokenUse = 1;
    rec.DataType = 2;
    rec.CodeType = 4;
    rec.DataCode = "G0";
    rec.DataName = Sjis("山田");
    rec.Tanto = 7;
    rec.DataVer = "9.1";
    rec.SeihinName = "P";
    rec.SortCol = 1;  // "コード"
    rec.SortType = 1;
    ASSERT_TRUE(store.UpdateRecord(rec));
    EXPECT_EQ(StoredRows(), (Table{{"0", "1", "2", "4", "G0", Sjis("山田"), "7", "9.1", "P", "6", "1"}}));

    rec.SortCol = 2;  // "データ名"
    rec.SortType = 0;
    rec.DataName = "not stored by the sort update";
    ASSERT_TRUE(store.UpdateRecordSortField(rec));
    TDataKensakuRec read;
    ASSERT_TRUE(store.SelectRecord(read));
    EXPECT_EQ(read.JyokenUse, 1);
    EXPECT_EQ(read.DataType, 2);
    EXPECT_EQ(read.CodeType, 4);
    EXPECT_EQ(read.DataCode, "G0");
    EXPECT_EQ(read.DataName, Sjis("山田"));
    EXPECT_EQ(read.Tanto, 7);
    EXPECT_EQ(read.DataVer, "9.1");
    EXPECT_EQ(read.SeihinName, "P");
    EXPECT_EQ(read.SortCol, 2);
    EXPECT_EQ(read.SortType, 0);
    EXPECT_EQ(StoredRows()[0][9], "1");

    TDataKensakuRec server;
    server.ListType = 1;
    ASSERT_TRUE(store.SelectRecord(server));
    EXPECT_EQ(server.ListType, 1);
    EXPECT_EQ(server.DataName, "");
    EXPECT_EQ(StoredRows().size(), 2u);
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
    EXPECT_TRUE(recorder.entries.empty()) << recorder.All();
}

// A value the table cannot hold is a database error: reported under the
// operation's name, rolled back, the row as it was.
TEST_P(SearchConditionStoreTest, ADatabaseErrorIsReportedAndRolledBack) {
    TKensakuJyokenStore store;
    TDataKensakuRec rec;
    ASSERT_TRUE(store.SelectRecord(rec));
    rec.DataName = Sjis("山田");
    rec.DataCode = std::string(300, 'C');
    EXPECT_FALSE(store.UpdateRecord(rec));
    EXPECT_TRUE(recorder.Told("検索条件レコードの更新に失敗しました。")) << recorder.All();
    EXPECT_EQ(StoredRows()[0][5], "") << "nothing of the failed update stays";

    // Without the system database nothing runs.
    DM().AccDefDisconnect();
    recorder.entries.clear();
    EXPECT_FALSE(store.SelectRecord(rec));
    EXPECT_FALSE(store.UpdateRecordSortField(rec));
    EXPECT_TRUE(recorder.entries.empty()) << recorder.All();
}

}  // namespace zr::dataset
