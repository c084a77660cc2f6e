// The stores the windows keep their rows in: window sizes and search
// conditions on the system database, the process history on the data set.
// Against the demo data root on the embedded engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/data_module.h"
#include "dataset/form_size_store.h"
#include "dataset/process_history.h"
#include "dataset/search_condition_store.h"
#include "platform/codec.h"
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

// Every stored field reaches the record; storing the sort order inserts the
// row when missing and otherwise leaves the conditions alone.
TEST_F(WindowStoresTest, SearchConditionReadsEveryFieldAndStoresTheSortOrder) {
    TKensakuJyokenStore store;
    TDataKensakuRec rec;
    rec.OpCode = 12;
    rec.DataName = "kept";
    ASSERT_TRUE(store.ReadRecord(rec));
    EXPECT_EQ(rec.DataName, "kept") << "a missing row leaves the record as it is";

    rec.SortCol = 3;
    rec.SortType = 1;
    ASSERT_TRUE(store.StoreSortFields(rec));
    {
        db::Transaction& tr = DM().IBTransactionDEF;
        db::OwnTransaction own(tr);
        db::Statement q(tr,
                        "UPDATE KENSAKUJYOKEN SET JYOKENUSE=1,DATATYPE=2,CODETYPE=4,DATACODE='G0',DATANAME=:DATANAME,"
                        "TANTO=7,DATAVER='9.1',SEIHINNAME='P' WHERE OPCODE=:OPCODE AND LISTTYPE=0");
        q.Set("DATANAME", Sjis("山田")).Set("OPCODE", 12);
        q.Execute();
        own.Commit();
    }
    rec.SortCol = 5;
    rec.SortType = 0;
    ASSERT_TRUE(store.StoreSortFields(rec));

    TDataKensakuRec read;
    read.OpCode = 12;
    ASSERT_TRUE(store.ReadRecord(read));
    EXPECT_EQ(read.JyokenUse, 1);
    EXPECT_EQ(read.DataType, 2);
    EXPECT_EQ(read.CodeType, 4);
    EXPECT_EQ(read.DataCode, "G0");
    EXPECT_EQ(read.DataName, Sjis("山田"));
    EXPECT_EQ(read.Tanto, 7);
    EXPECT_EQ(read.DataVer, "9.1");
    EXPECT_EQ(read.SeihinName, "P");
    EXPECT_EQ(read.SortCol, 5);
    EXPECT_EQ(read.SortType, 0);
    // The shared-server list and other operators have rows of their own.
    TDataKensakuRec server;
    server.OpCode = 12;
    server.ListType = 1;
    ASSERT_TRUE(store.ReadRecord(server));
    EXPECT_EQ(server.SortCol, 0);

    // Operator 0 stores nothing.
    TDataKensakuRec none;
    none.SortCol = 2;
    EXPECT_TRUE(store.StoreSortFields(none));
    EXPECT_TRUE(Rows(DM().IBTransactionDEF, "SELECT SORTCOL FROM KENSAKUJYOKEN WHERE OPCODE=:OPCODE", 0).empty());
    EXPECT_TRUE(recorder.entries.empty()) << recorder.All();
}

}  // namespace zr::dataset
