#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "db/firebird.h"
#include "support/fb_test_server.h"
#include "support/temp_dir.h"

namespace {

using zr::db::Attachment;
using zr::db::ConnectParams;
using zr::db::FbError;
using zr::db::Statement;
using zr::db::Transaction;
using zr::core::Amount;
using zr::core::Date;

constexpr auto kReadCommitted = Transaction::Kind::ReadCommitted;
constexpr auto kSnapshot = Transaction::Kind::Concurrency;

// Shift_JIS bytes: code page 932 extensions (circled digit one, an IBM
// extension kanji, the wave dash as the code page writes it) and two
// characters whose trail byte is 0x5C.
const std::string kCircledOne = "\x87\x40";
const std::string kTakaKanji = "\xFB\xFC";
const std::string kWaveDash = "\x81\x60";
const std::string kSo = "\x83\x5C";
const std::string kHyo = "\x95\x5C";

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

enum class Mode { Embedded, Server };
void PrintTo(Mode m, std::ostream* os) { *os << (m == Mode::Embedded ? "embedded" : "server"); }

// A fresh database for one test: a file in a temporary folder opened by the
// embedded engine, or a file in the test server's folder reached through
// 127.0.0.1. Dropped at the end.
class TestDatabase {
public:
    // False with a reason when the mode cannot run here.
    bool Create(Mode mode, const std::string& name, std::string& why) {
        if (mode == Mode::Server) {
            const char* host = std::getenv("ZR_TEST_FB_HOST");
            const char* dir = std::getenv("ZR_TEST_FB_DIR");
            if (!host || !dir) {
                why = "no Firebird test server (ZR_TEST_FB_HOST, ZR_TEST_FB_DIR; scripts/firebird-server.sh)";
                return false;
            }
            host_ = host;
            path_ = std::string(dir) + "/" + name;
            params_.Database = host_ + ":" + path_;
            params_.User = EnvOr("ZR_TEST_FB_USER", "TAVELO");
            params_.Password = EnvOr("ZR_TEST_FB_PASSWORD", "tavelo");
        } else {
            path_ = (temp_ / name).string();
            params_.Database = path_;
            params_.User = "TAVELO";
        }
        db_.Create(params_);
        created_ = true;
        return true;
    }

    ~TestDatabase() {
        if (!created_) return;
        try {
            if (!db_.Connected()) db_.Connect(params_);
            db_.DropDatabase();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "dropping the test database: " << e.what();
        }
    }

    Attachment& Db() { return db_; }
    const ConnectParams& Params() const { return params_; }
    const std::string& Host() const { return host_; }
    const std::string& Path() const { return path_; }
    const zr::test::TempDir& Temp() const { return temp_; }

    // Runs each statement in a transaction of its own (definitions take
    // effect at commit).
    void Run(std::initializer_list<const char*> statements) {
        Transaction t(db_, kReadCommitted);
        for (const char* sql : statements) {
            t.Start();
            Statement(t, sql).Execute();
            t.Commit();
        }
    }

private:
    zr::test::TempDir temp_;
    Attachment db_;
    ConnectParams params_;
    std::string host_, path_;
    bool created_ = false;
};

std::string UniqueName() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name + "-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device{}() % 100000) + ".fdb";
}

// The same cases run on the embedded engine and through the test server.
class Firebird : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        std::string why;
        if (!test_.Create(GetParam(), UniqueName(), why)) {
            if (zr::test::InCi()) FAIL() << why;
            GTEST_SKIP() << why;
        }
    }

    Attachment& Db() { return test_.Db(); }
    TestDatabase test_;
};

std::int64_t Count(Transaction& t, const char* table) {
    Statement q(t, std::string("SELECT COUNT(*) AS N FROM ") + table);
    EXPECT_TRUE(q.Fetch());
    return q.AsInt("N");
}

TEST_P(Firebird, CreatesDialect3DatabaseInSjis) {
    Transaction t(Db(), kReadCommitted);
    t.Start();
    Statement q(t,
                "SELECT TRIM(D.RDB$CHARACTER_SET_NAME) AS CS, M.MON$SQL_DIALECT AS DIALECT, M.MON$PAGE_SIZE AS PAGE "
                "FROM RDB$DATABASE D CROSS JOIN MON$DATABASE M");
    ASSERT_TRUE(q.Fetch());
    EXPECT_EQ(q.AsString("CS"), "SJIS_0208");
    EXPECT_EQ(q.AsInt("DIALECT"), 3);
    EXPECT_EQ(q.AsInt("PAGE"), 8192);
    EXPECT_FALSE(q.Fetch());
    EXPECT_FALSE(q.Fetch()) << "a finished cursor stays finished until closed";
}

TEST_P(Firebird, RoundTripsValuesOfEveryType) {
    test_.Run({"CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(40), FIX CHAR(4), "
               "AMT NUMERIC(18,4), AMT2 NUMERIC(15,2), D DATE, TS TIMESTAMP, BIG BIGINT, SMALL SMALLINT, "
               "DBL DOUBLE PRECISION, MEMO BLOB SUB_TYPE 1)"});

    // A text blob longer than one segment, in double-byte text.
    std::string longMemo;
    while (longMemo.size() < 100000) longMemo += kCircledOne + kSo + "line\r\n" + kTakaKanji;

    struct Row {
        int id;
        std::optional<std::string> txt;
        std::optional<std::string> fix;
        Amount amt;
        Amount amt2;
        Date d;
        Date ts;
        std::optional<std::int64_t> big;
        std::optional<std::int64_t> small;
        std::optional<double> dbl;
        std::optional<std::string> memo;
    };
    const Amount maxAmount = Amount::FromUnits(std::numeric_limits<std::int64_t>::max());
    const Amount minAmount = Amount::FromUnits(std::numeric_limits<std::int64_t>::min() + 1);
    const std::vector<Row> rows = {
        {1, kCircledOne + kTakaKanji + kWaveDash + kSo + kHyo + "ab ", "ab", Amount::FromUnits(-12345678901),
         Amount::FromUnits(123400), Date(2024, 2, 29), Date(2024, 3, 31), std::numeric_limits<std::int64_t>::max(),
         32767, -0.5, longMemo},
        {2, "", "abcd", maxAmount, Amount::FromYen(-7), Date(1858, 11, 17), Date(1999, 12, 31),
         std::numeric_limits<std::int64_t>::min(), -32768, 1e300, ""},
        {3, std::nullopt, std::nullopt, Amount(), Amount(), Date(), Date(), std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {4, kTakaKanji, "x", minAmount, Amount::FromUnits(-100), Date(1800, 1, 1), Date(9999, 12, 31), 0, 0, 0.0,
         kWaveDash},
    };
    const Amount nullAmount;  // a NULL amount reads as zero

    Transaction t(Db(), kReadCommitted);
    t.Start();
    Statement ins(t,
                  "INSERT INTO V (ID, TXT, FIX, AMT, AMT2, D, TS, BIG, SMALL, DBL, MEMO) "
                  "VALUES (:ID, :TXT, :FIX, :AMT, :AMT2, :D, :TS, :BIG, :SMALL, :DBL, :MEMO)");
    for (const Row& r : rows) {
        ins.Set("ID", r.id);
        r.txt ? ins.Set("TXT", *r.txt) : ins.SetNull("TXT");
        r.fix ? ins.Set("FIX", *r.fix) : ins.SetNull("FIX");
        r.id == 3 ? ins.SetNull("AMT") : ins.Set("AMT", r.amt);
        r.id == 3 ? ins.SetNull("AMT2") : ins.Set("AMT2", r.amt2);
        ins.Set("D", r.d);  // no date binds as NULL
        ins.Set("TS", r.ts);
        r.big ? ins.Set("BIG", *r.big) : ins.SetNull("BIG");
        r.small ? ins.Set("SMALL", *r.small) : ins.SetNull("SMALL");
        r.dbl ? ins.Set("DBL", *r.dbl) : ins.SetNull("DBL");
        r.memo ? ins.Set("MEMO", *r.memo) : ins.SetNull("MEMO");
        ins.Execute();
        EXPECT_EQ(ins.RowsAffected(), 1u);
    }
    t.Commit();

    t.Start();
    Statement q(t, "SELECT * FROM V ORDER BY ID");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        ASSERT_TRUE(q.Fetch());
        EXPECT_EQ(q.AsInt("id"), r.id);
        EXPECT_EQ(q.IsNull("TXT"), !r.txt);
        EXPECT_EQ(q.AsString("TXT"), r.txt.value_or(""));
        // CHAR comes back padded with blanks to its byte length: 4 characters
        // of up to two bytes each.
        if (r.fix) EXPECT_EQ(q.AsString("FIX"), *r.fix + std::string(8 - r.fix->size(), ' '));
        else EXPECT_TRUE(q.IsNull("FIX"));
        EXPECT_EQ(q.IsNull("AMT"), r.id == 3);
        EXPECT_EQ(q.AsAmount("AMT"), r.id == 3 ? nullAmount : r.amt);
        EXPECT_EQ(q.AsAmount("AMT2"), r.amt2) << "NUMERIC(15,2) widens to ten-thousandths exactly";
        EXPECT_EQ(q.AsDate("D"), r.d);
        EXPECT_EQ(q.AsDate("TS"), r.ts) << "a timestamp reads as its day";
        EXPECT_EQ(q.AsInt("BIG"), r.big.value_or(0));
        EXPECT_EQ(q.AsInt("SMALL"), r.small.value_or(0));
        EXPECT_EQ(q.AsDouble("DBL"), r.dbl.value_or(0.0));
        EXPECT_EQ(q.IsNull("MEMO"), !r.memo);
        EXPECT_EQ(q.AsString("MEMO"), r.memo.value_or(""));
    }
    EXPECT_FALSE(q.Fetch());
    EXPECT_THROW(q.AsString("TXT"), std::logic_error) << "no current row after the last";

    // Extension characters compare and sort on the server.
    Statement eq(t, "SELECT ID FROM V WHERE TXT = :T");
    eq.Set("T", kTakaKanji);
    ASSERT_TRUE(eq.Fetch());
    EXPECT_EQ(eq.AsInt("ID"), 4);
    EXPECT_FALSE(eq.Fetch());
    Statement order(t, "SELECT ID FROM V WHERE TXT IS NOT NULL ORDER BY TXT");
    std::vector<std::int64_t> ids;
    while (order.Fetch()) ids.push_back(order.AsInt(0));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 1, 4}));

    EXPECT_EQ(q.FieldIndex("memo"), 10);
    EXPECT_EQ(q.FieldName(0), "ID");
    EXPECT_FALSE(q.HasField("NOPE"));
    // What each column holds, for a reader that keeps the rows.
    using Kind = Statement::FieldKind;
    const std::vector<std::pair<Kind, int>> kinds = {
        {Kind::Exact, 0}, {Kind::Text, 0}, {Kind::Text, 0}, {Kind::Exact, -4}, {Kind::Exact, -2}, {Kind::Other, 0},
        {Kind::Other, 0}, {Kind::Exact, 0}, {Kind::Exact, 0}, {Kind::Other, 0}, {Kind::Text, 0}};
    for (int i = 0; i < q.FieldCount(); ++i) {
        EXPECT_EQ(q.Kind(i), kinds[std::size_t(i)].first) << q.FieldName(i);
        if (q.Kind(i) == Kind::Exact) {
            EXPECT_EQ(q.Scale(i), kinds[std::size_t(i)].second) << q.FieldName(i);
        }
    }
    EXPECT_THROW(q.Kind(11), std::out_of_range);
    EXPECT_THROW(ins.Set("NOPE", 1), std::invalid_argument);
}

TEST_P(Firebird, ConvertsNumbersAcrossScales) {
    Transaction t(Db(), kReadCommitted);
    t.Start();
    Statement q(t,
                "SELECT CAST(2.5 AS NUMERIC(18,4)) AS HALF, CAST(-2.5 AS NUMERIC(18,4)) AS NEG_HALF, "
                "CAST(1.00005 AS NUMERIC(18,5)) AS FINE, CAST(-1.00005 AS NUMERIC(18,5)) AS NEG_FINE, "
                "CAST(-0.0001 AS NUMERIC(18,4)) AS TINY, CAST(12 AS INTEGER) AS WHOLE, "
                "CAST(0.1 AS DOUBLE PRECISION) AS DBL, CAST(' 12.5 ' AS VARCHAR(10)) AS TXT "
                "FROM RDB$DATABASE");
    ASSERT_TRUE(q.Fetch());
    EXPECT_EQ(q.AsInt("HALF"), 3);
    EXPECT_EQ(q.AsInt("NEG_HALF"), -3);
    EXPECT_EQ(q.AsAmount("FINE"), Amount::FromUnits(10001)) << "a fifth decimal rounds half away from zero";
    EXPECT_EQ(q.AsAmount("NEG_FINE"), Amount::FromUnits(-10001));
    EXPECT_EQ(q.AsString("NEG_HALF"), "-2.5");
    EXPECT_EQ(q.AsString("TINY"), "-0.0001");
    EXPECT_EQ(q.AsAmount("WHOLE"), Amount::FromYen(12));
    EXPECT_EQ(q.AsAmount("DBL"), Amount::FromUnits(1000));
    EXPECT_EQ(q.AsAmount("TXT"), Amount::FromUnits(125000));
    EXPECT_EQ(q.AsDouble("TXT"), 12.5);
    EXPECT_EQ(q.AsString("DBL"), "0.1");
    EXPECT_THROW(q.AsDate("WHOLE"), std::invalid_argument);
}

TEST_P(Firebird, BindsNamedParameters) {
    test_.Run({"CREATE TABLE P (ID INTEGER NOT NULL, NAME VARCHAR(20))",
               "INSERT INTO P VALUES (1, ':ID')", "INSERT INTO P VALUES (2, 'two')",
               "INSERT INTO P VALUES (102, 'hundred and two')"});
    Transaction t(Db(), kReadCommitted);
    t.Start();
    // One name used twice, in two spellings; the same name inside a literal and
    // comments stays text.
    Statement q(t,
                "SELECT ID, NAME, CAST(':ID' AS VARCHAR(5)) AS LIT FROM P /* :ID */ "
                "WHERE (ID = :ID OR ID = :id + 100) AND NAME <> ':ID' -- :GONE\n"
                "ORDER BY ID");
    EXPECT_THROW(q.Set("GONE", 1), std::invalid_argument);
    q.Set("Id", 2);
    std::vector<std::int64_t> ids;
    while (q.Fetch()) {
        ids.push_back(q.AsInt("ID"));
        EXPECT_EQ(q.AsString("LIT"), ":ID");
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 102}));

    // A new value ends the old cursor and the statement runs again: row 1
    // holds the text ":ID", which the literal in the condition excludes.
    q.Set("ID", 1);
    EXPECT_FALSE(q.Fetch());
    q.Set("ID", 2);
    ASSERT_TRUE(q.Fetch());
    EXPECT_EQ(q.AsInt("ID"), 2);
    q.Close();

    // A value is text in the statement only as a parameter: quotes reach the
    // table as they are.
    Statement ins(t, "INSERT INTO P (ID, NAME) VALUES (:ID, :NAME)");
    ins.Set("ID", 3).Set("NAME", "O'Neil; DROP").Execute();
    Statement back(t, "SELECT NAME FROM P WHERE ID = :ID");
    back.Set("ID", 3);
    ASSERT_TRUE(back.Fetch());
    EXPECT_EQ(back.AsString("NAME"), "O'Neil; DROP");
}

TEST_P(Firebird, CallsProcedures) {
    // Procedure bodies keep their own ":NAME" variables.
    test_.Run({"CREATE PROCEDURE SQUARES (N INTEGER) RETURNS (I INTEGER, SQ BIGINT) AS "
               "BEGIN I = 1; WHILE (I <= :N) DO BEGIN SQ = I * I; SUSPEND; I = I + 1; END END",
               "CREATE PROCEDURE ADD_AMOUNTS (A NUMERIC(18,4), B NUMERIC(18,4)) RETURNS (S NUMERIC(18,4)) AS "
               "BEGIN S = :A + :B; END"});
    Transaction t(Db(), kReadCommitted);
    t.Start();
    Statement sel(t, "SELECT I, SQ FROM SQUARES(:N)");
    sel.Set("N", 3);
    std::vector<std::int64_t> squares;
    while (sel.Fetch()) squares.push_back(sel.AsInt("SQ"));
    EXPECT_EQ(squares, (std::vector<std::int64_t>{1, 4, 9}));
    sel.Close();
    sel.Set("N", 0);
    EXPECT_FALSE(sel.Fetch());

    Statement exec(t, "EXECUTE PROCEDURE ADD_AMOUNTS(:A, :B)");
    exec.Set("A", Amount::FromUnits(-15000)).Set("B", Amount::FromUnits(2501)).Execute();
    EXPECT_EQ(exec.AsAmount("S"), Amount::FromUnits(-12499));
}

// A statement made again with the same text takes the one prepared before
// (no second prepare on a server); it runs with its own parameters, two of
// them live at once stay apart, and a change of the table afterwards is not
// held up by the statements kept.
TEST_P(Firebird, ReusesPreparedStatementsAndStillChangesMetadata) {
    test_.Run({"CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(10))",
               "INSERT INTO R VALUES (1, 'one')", "INSERT INTO R VALUES (2, 'two')"});
    // The engine's own record of the statements this connection holds
    // prepared, by their identifiers: a statement taken again keeps its
    // identifier, one prepared anew gets another. Each look is a transaction
    // of its own, as the monitoring tables stand still within one.
    const auto preparedIds = [&] {
        Transaction look(Db(), Transaction::Kind::Concurrency);
        look.Start();
        Statement q(look, "SELECT MON$STATEMENT_ID AS ID FROM MON$STATEMENTS "
                          "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'FROM R WHERE' "
                          "AND MON$SQL_TEXT NOT CONTAINING 'MON$STATEMENTS'");  // not this look itself
        std::vector<std::int64_t> ids;
        while (q.Fetch()) ids.push_back(q.AsInt("ID"));
        q.Close();
        look.Commit();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    Transaction t(Db(), kReadCommitted);
    t.Start();
    auto text = [&](int id) {
        Statement q(t, "SELECT TXT FROM R WHERE ID=:ID");
        q.Set("ID", id);
        return q.Fetch() ? q.AsString("TXT") : std::string("-");
    };
    EXPECT_EQ(text(1), "one");
    const std::vector<std::int64_t> first = preparedIds();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(text(2), "two");
    EXPECT_EQ(text(3), "-");
    EXPECT_EQ(preparedIds(), first) << "the statement is taken again, not prepared anew";
    {
        Statement a(t, "SELECT TXT FROM R WHERE ID=:ID");
        Statement b(t, "SELECT TXT FROM R WHERE ID=:ID");
        a.Set("ID", 1);
        b.Set("ID", 2);
        ASSERT_TRUE(a.Fetch());
        ASSERT_TRUE(b.Fetch());
        EXPECT_EQ(a.AsString("TXT"), "one");
        EXPECT_EQ(b.AsString("TXT"), "two");
        // Two at once: the one kept and a second one.
        const std::vector<std::int64_t> both = preparedIds();
        ASSERT_EQ(both.size(), 2u);
        EXPECT_TRUE(std::find(both.begin(), both.end(), first[0]) != both.end());
    }
    {
        Statement upd(t, "UPDATE R SET TXT=:TXT WHERE ID<=:ID");
        upd.Set("TXT", "x").Set("ID", 2).Execute();
        EXPECT_EQ(upd.RowsAffected(), 2u);
        upd.Set("ID", 1).Execute();
        EXPECT_EQ(upd.RowsAffected(), 1u);
    }
    t.Commit();
    // A change of the table after its statements were kept: the kept ones
    // do not hold it up, and statements prepared afterwards see the change.
    test_.Run({"ALTER TABLE R ADD N INTEGER", "UPDATE R SET N = ID * 10"});
    t.Start();
    {
        Statement q(t, "SELECT N FROM R WHERE ID=:ID");
        q.Set("ID", 2);
        ASSERT_TRUE(q.Fetch());
        EXPECT_EQ(q.AsInt("N"), 20);
    }
    EXPECT_EQ(text(2), "x");
    // The statements kept before the change were let go: this one is new.
    const std::vector<std::int64_t> after = preparedIds();
    EXPECT_TRUE(std::find(after.begin(), after.end(), first[0]) == after.end());
    t.Commit();
    // A new connection prepares anew.
    Db().Disconnect();
    Db().Connect(test_.Params());
    test_.Run({"INSERT INTO R (ID, TXT) VALUES (3, 'new')"});
    t.Start();
    EXPECT_EQ(text(3), "new");
    t.Commit();
}

// A connection made on another thread is taken over as it is (the same
// server connection), counts as a new connection of the taker and leaves
// the other unconnected.
TEST_P(Firebird, TakesOverAConnectionMadeOnAnotherThread) {
    const auto connectionId = [](Attachment& a) {
        Transaction t(a, kReadCommitted);
        t.Start();
        Statement q(t, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        EXPECT_TRUE(q.Fetch());
        return q.AsInt(0);
    };
    Attachment ahead;
    std::thread([&] { ahead.Connect(test_.Params()); }).join();
    const std::int64_t id = connectionId(ahead);

    Attachment taker;
    const unsigned before = taker.ConnectionCount();
    taker.TakeOver(ahead);
    EXPECT_FALSE(ahead.Connected());
    ASSERT_TRUE(taker.Connected());
    EXPECT_EQ(taker.ConnectionCount(), before + 1);
    EXPECT_EQ(taker.Params().Database, test_.Params().Database);
    EXPECT_EQ(connectionId(taker), id);
    EXPECT_THROW(taker.TakeOver(ahead), std::logic_error);
    Attachment empty;
    EXPECT_THROW(empty.TakeOver(ahead), std::logic_error);
}

TEST_P(Firebird, KeepsTransactionsApart) {
    test_.Run({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)", "INSERT INTO T VALUES (1, 0)"});

    Transaction snapshot(Db(), kSnapshot);
    snapshot.Start();
    EXPECT_EQ(Count(snapshot, "T"), 1);

    Transaction writer(Db(), kReadCommitted);
    writer.Start();
    Statement(writer, "INSERT INTO T VALUES (2, 0)").Execute();
    writer.Commit();

    Transaction reader(Db(), kReadCommitted);
    reader.Start();
    EXPECT_EQ(Count(reader, "T"), 2);
    EXPECT_EQ(Count(snapshot, "T"), 1) << "a snapshot does not see a later commit";
    snapshot.Commit();
    snapshot.Start();
    EXPECT_EQ(Count(snapshot, "T"), 2);
    snapshot.Commit();

    // No waiting: a second writer of the same row fails at once.
    writer.Start();
    Statement(writer, "UPDATE T SET N = 1 WHERE ID = 1").Execute();
    Transaction other(Db(), kReadCommitted);
    other.Start();
    try {
        Statement(other, "UPDATE T SET N = 2 WHERE ID = 1").Execute();
        ADD_FAILURE() << "expected a lock conflict";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.Has(335544336)) << e.what();  // deadlock
        EXPECT_TRUE(e.Has(335544451)) << e.what();  // update conflicts with concurrent update
    }
    other.Rollback();
    writer.Commit();

    // A transaction that goes out of scope unfinished is rolled back.
    {
        Transaction dropped(Db(), kReadCommitted);
        dropped.Start();
        Statement(dropped, "INSERT INTO T VALUES (3, 0)").Execute();
    }
    EXPECT_EQ(Count(reader, "T"), 2);
    reader.Commit();

    // Disconnecting ends the attachment's transactions; a statement prepared
    // before is prepared again on the new connection.
    reader.Start();
    Statement count(reader, "SELECT COUNT(*) AS N FROM T");
    Statement(reader, "INSERT INTO T VALUES (4, 0)").Execute();
    Db().Disconnect();
    EXPECT_FALSE(reader.InTransaction());
    EXPECT_FALSE(Db().Connected());
    Db().Connect(test_.Params());
    reader.Start();
    ASSERT_TRUE(count.Fetch());
    EXPECT_EQ(count.AsInt("N"), 2);
}

TEST_P(Firebird, ErrorsCarryEveryStatusCode) {
    Transaction t(Db(), kReadCommitted);
    t.Start();
    try {
        Statement(t, "SELECT * FROM NO_SUCH_TABLE");
        FAIL() << "expected an error";
    } catch (const FbError& e) {
        ASSERT_GE(e.Codes.size(), 2u);
        EXPECT_EQ(e.ErrorCode(), 335544569);  // dynamic SQL error
        auto unknown = std::find(e.Codes.begin(), e.Codes.end(), 335544580);  // table unknown
        EXPECT_NE(unknown, e.Codes.end());
        EXPECT_TRUE(e.Has(335544580));
        EXPECT_FALSE(e.Has(335544344));
        EXPECT_EQ(e.SqlCode, -204);
        EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
    }

    // A database that is not there: an I/O error from the engine or server.
    Attachment missing;
    ConnectParams p = test_.Params();
    p.Database += ".missing";
    try {
        missing.Connect(p);
        FAIL() << "expected an error";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.Has(335544344)) << e.what();
    }
    EXPECT_FALSE(missing.Connected());
}

TEST_P(Firebird, ValidatesCleanDatabase) {
    test_.Run({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))",
               "INSERT INTO T VALUES (1, 'one')"});
    // Validation needs the database to itself.
    Db().Disconnect();
    std::vector<std::string> lines =
        zr::db::ValidateDatabase(test_.Host(), test_.Path(), test_.Params().User, test_.Params().Password);
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// Database file names are UTF-8 whatever LANG says: a file named in Japanese,
// with "ソ" (whose Shift_JIS second byte is a backslash), is created, opened
// again and validated through the services manager.
TEST_P(Firebird, OpensAndValidatesADatabaseNamedInJapanese) {
    TestDatabase japanese;
    std::string why;
    ASSERT_TRUE(japanese.Create(GetParam(), "データ表ソ-" + UniqueName(), why)) << why;
    japanese.Run({"CREATE TABLE T (ID INTEGER)"});
    japanese.Db().Disconnect();
    const std::vector<std::string> lines = zr::db::ValidateDatabase(japanese.Host(), japanese.Path(),
                                                                    japanese.Params().User, japanese.Params().Password);
    EXPECT_TRUE(lines.empty()) << lines.front();
    japanese.Db().Connect(japanese.Params());
    EXPECT_TRUE(japanese.Db().Connected());
}

INSTANTIATE_TEST_SUITE_P(Modes, Firebird, testing::Values(Mode::Embedded, Mode::Server),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Embedded ? "Embedded" : "Server";
                         });

// Overwrites the record index of a data page of the relation with the given
// id. Firebird 3 page layout: type byte 5 marks a data page; the relation id
// is the 16-bit word at offset 20 and the record index starts at offset 24.
bool DamageDataPage(const std::string& file, int pageSize, int relationId) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> page(static_cast<std::size_t>(pageSize));
    for (long n = 0; f.read(page.data(), pageSize); ++n) {
        std::uint16_t relation;
        std::memcpy(&relation, &page[20], sizeof relation);
        if (page[0] != 5 || relation != relationId) continue;
        f.seekp(n * pageSize + 24);
        const std::string junk(16, '\xA5');
        f.write(junk.data(), std::streamsize(junk.size()));
        return bool(f);
    }
    return false;
}

// The server's files belong to the firebird user, so a copy is damaged here
// on a database of the embedded engine.
TEST(FirebirdValidation, ReportsDamagedCopyAsError) {
    TestDatabase test;
    std::string why;
    ASSERT_TRUE(test.Create(Mode::Embedded, UniqueName(), why)) << why;
    test.Run({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100))"});
    int relationId = 0;
    {
        Transaction t(test.Db(), kReadCommitted);
        t.Start();
        Statement ins(t, "INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)");
        for (int i = 0; i < 300; ++i) ins.Set("ID", i).Set("NAME", std::string(60, char('a' + i % 26))).Execute();
        Statement rel(t, "SELECT RDB$RELATION_ID AS R FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'");
        ASSERT_TRUE(rel.Fetch());
        relationId = int(rel.AsInt("R"));
        t.Commit();
    }
    test.Db().Disconnect();

    const std::string copy = (test.Temp() / "damaged.fdb").string();
    std::filesystem::copy_file(test.Path(), copy);
    ASSERT_TRUE(DamageDataPage(copy, 8192, relationId));

    EXPECT_TRUE(zr::db::ValidateDatabase("", test.Path(), "TAVELO", "").empty());
    try {
        std::vector<std::string> lines = zr::db::ValidateDatabase("", copy, "TAVELO", "");
        ADD_FAILURE() << "damage went unnoticed; " << lines.size() << " lines";
    } catch (const FbError& e) {
        // "Summary of validation errors" followed by the count of what was found.
        EXPECT_EQ(e.ErrorCode(), 335740952) << e.what();
        EXPECT_GE(e.Codes.size(), 2u) << e.what();
    }

    // A file that is not there: the input/output error, reported once.
    try {
        zr::db::ValidateDatabase("", (test.Temp() / "missing.fdb").string(), "TAVELO", "");
        ADD_FAILURE() << "expected an error";
    } catch (const FbError& e) {
        EXPECT_EQ(std::count(e.Codes.begin(), e.Codes.end(), 335544344), 1) << e.what();
    }
}

TEST(NamedParams, RewritesNamesOutsideLiteralsAndComments) {
    struct Case {
        const char* sql;
        const char* rewritten;
        std::vector<std::string> params;
    };
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b_2 OR A = :a", "SELECT * FROM T WHERE A = ? AND B = ? OR A = ?",
         {"A", "B_2", "A"}},
        {"SELECT ':A', 'it''s :B', \"X:Y\" FROM T WHERE C=:C", "SELECT ':A', 'it''s :B', \"X:Y\" FROM T WHERE C=?",
         {"C"}},
        {"SELECT 1 -- :A\nFROM T /* :B */ WHERE D = :D", "SELECT 1 -- :A\nFROM T /* :B */ WHERE D = ?", {"D"}},
        {"EXECUTE PROCEDURE P(:X, :Y)", "EXECUTE PROCEDURE P(?, ?)", {"X", "Y"}},
        {"SELECT * FROM T WHERE S = '\x83\x5C' AND K = :K", "SELECT * FROM T WHERE S = '\x83\x5C' AND K = ?", {"K"}},
        {"CREATE PROCEDURE P (N INTEGER) AS BEGIN N = :N + 1; END",
         "CREATE PROCEDURE P (N INTEGER) AS BEGIN N = :N + 1; END", {}},
        {"  /* c */ execute block as declare x int; begin x = :x; end",
         "  /* c */ execute block as declare x int; begin x = :x; end", {}},
    };
    for (const Case& c : cases) {
        zr::db::ParsedSql p = zr::db::ParseNamedParams(c.sql);
        EXPECT_EQ(p.Sql, c.rewritten) << c.sql;
        EXPECT_EQ(p.Params, c.params) << c.sql;
    }
    EXPECT_THROW(zr::db::ParseNamedParams("SELECT * FROM T WHERE A = ?"), std::invalid_argument);
}

}  // namespace
