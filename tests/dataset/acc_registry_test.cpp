/*
 * Tests the registry functions that read, write and delete typed settings in the ACCREG and
 * MSD_HOUKOKU tables of a data set database. Each test gets a fresh data module and a database
 * file in a temporary folder holding both empty tables. The helpers Row and Insert work in
 * committed transactions of their own on the same database, so Row sees only what the functions
 * under test have committed. The tests cover the stored texts and Shift JIS type names, conversion
 * to the requested type, and which transactions the functions start, commit or roll back.
 */
#include "dataset/acc_registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dataset/data_module.h"
#include "platform/codec.h"
#include "support/temp_dir.h"

namespace zr::dataset {

using core::Amount;
using core::Date;

namespace {

using platform::Sjis;

// The settings tables of a data set as the accounting application defines them.
constexpr const char* kDdl[] = {
    "CREATE TABLE ACCREG (AGROUP VARCHAR(40) NOT NULL, ACODE VARCHAR(40) NOT NULL, ATYPE VARCHAR(10),"
    " ATEXT VARCHAR(255), PRIMARY KEY (AGROUP, ACODE))",
    "CREATE TABLE MSD_HOUKOKU (MDGROUP VARCHAR(40) NOT NULL, MDCODE VARCHAR(40) NOT NULL, MDTYPE VARCHAR(10),"
    " MDTEXT1 VARCHAR(255), PRIMARY KEY (MDGROUP, MDCODE))",
};

// The type name and text of one stored row, compared as a pair so that a failing check shows both.
struct Stored {
    std::string type;
    std::string text;
    bool operator==(const Stored&) const = default;
};

// Lets gtest print a Stored in a failure message.
std::ostream& operator<<(std::ostream& os, const Stored& s) { return os << "{" << s.type << ", " << s.text << "}"; }

class AccRegistryTest : public testing::Test {
protected:
    // The data module must exist before its database is created; each table is made in a committed
    // transaction, so every test starts with both tables empty.
    void SetUp() override {
        CreateDataModule();
        DM().IBDatabaseDAT.Create({(dir_ / "DATA.FDB").string(), "SYSDBA", ""});
        Run(kDdl[0]);
        Run(kDdl[1]);
    }
    // Destroys the data module after each test, so no connection or transaction carries over to
    // the next.
    void TearDown() override { DestroyDataModule(); }

    // Runs a statement in a transaction of its own, committed.
    void Run(const std::string& sql) {
        db::Transaction t(DM().IBDatabaseDAT, db::Transaction::Kind::ReadCommitted);
        t.Start();
        {
            db::Statement s(t, sql);
            s.Execute();
        }
        t.Commit();
    }

    // The committed row of a setting, as another connection of the data set
    // would see it.
    std::optional<Stored> Row(const char* table, std::string_view group, std::string_view code) {
        // Only the exact name MSD_HOUKOKU selects the report columns; any other table name reads
        // ACCREG.
        const bool msd = std::string_view(table) == "MSD_HOUKOKU";
        db::Transaction t(DM().IBDatabaseDAT, db::Transaction::Kind::ReadCommitted);
        t.Start();
        std::optional<Stored> row;
        {
            // Both queries alias their columns T and X, so one fetch below serves either table.
            db::Statement s(t, msd ? "SELECT MDTYPE AS T, MDTEXT1 AS X FROM MSD_HOUKOKU WHERE MDGROUP=:G AND MDCODE=:C"
                                   : "SELECT ATYPE AS T, ATEXT AS X FROM ACCREG WHERE AGROUP=:G AND ACODE=:C");
            s.Set("G", group).Set("C", code);
            if (s.Fetch()) row = Stored{s.AsString("T"), s.AsString("X")};
            // Fails the test if one group and code select more than one row.
            EXPECT_FALSE(s.Fetch()) << "two rows for one setting";
        }
        t.Commit();
        return row;
    }

    // Writes a row directly, bypassing WriteReg, so tests can store texts WriteReg would not
    // write, such as "abc" under the integer type.
    void Insert(const char* table, std::string_view group, std::string_view code, RegType type,
                std::string_view text) {
        const std::string sql = std::string("INSERT INTO ") + table + " VALUES(:G,:C,:T,:X)";
        db::Transaction t(DM().IBDatabaseDAT, db::Transaction::Kind::ReadCommitted);
        t.Start();
        {
            db::Statement s(t, sql);
            s.Set("G", group).Set("C", code).Set("T", RegTypeName(type)).Set("X", text);
            s.Execute();
        }
        t.Commit();
    }

    // The data module's data transaction: the registry functions start and end it themselves when
    // the caller has not started it.
    db::Transaction& Data() { return DM().IBTransactionDAT; }

    // The group is kept in Shift JIS, like the stored type names.
    const std::string group_ = Sjis("基本設定");
    test::TempDir dir_;
};

TEST_F(AccRegistryTest, TypeNamesAreStoredInShiftJis) {
    // Each of the five types maps to its stored name and back.
    for (RegType t : {RegType::Text, RegType::Bool, RegType::Date, RegType::Integer, RegType::Amount})
        EXPECT_EQ(RegTypeFromName(RegTypeName(t)), t);
    EXPECT_EQ(RegTypeName(RegType::Amount), Sjis("金額"));
    EXPECT_EQ(RegTypeFromName("文字"), std::nullopt);  // the UTF-8 form is not a stored name
    // A Shift JIS text that is not one of the five names gives no type.
    EXPECT_EQ(RegTypeFromName(Sjis("数値")), std::nullopt);
}

TEST_F(AccRegistryTest, TransactionsOfTheQueryObjects) {
    EXPECT_EQ(&AccTransaction("ACCDEF", false), &DM().IBTransactionDEF);
    EXPECT_EQ(&AccTransaction("ACCDEF", true), &DM().IBTransactionDEF);
    EXPECT_EQ(&AccTransaction("ACCDAT", false), &DM().IBTransactionDAT);
    EXPECT_EQ(&AccTransaction("ACCDAT", true), &DM().IBTransactionDATSS);
}

TEST_F(AccRegistryTest, MissingSettingIsCreatedWithTheDefault) {
    struct Case {
        const char* code;
        RegType type;
        RegValue def;
        RegValue expected;
        std::string storedText;
    };
    // Amounts are stored in yen with ten thousand units to the yen and no trailing zeros:
    // FromUnits(-12345000) is -1234.5. A text default such as "1" is converted to the requested
    // integer type.
    const Case cases[] = {
        {"alias", RegType::Text, Sjis("個別原価"), Sjis("個別原価"), Sjis("個別原価")},
        {"digits", RegType::Integer, std::int64_t{5}, std::int64_t{5}, "5"},
        {"digits-text", RegType::Integer, std::string("1"), std::int64_t{1}, "1"},
        {"flag", RegType::Bool, true, true, "TRUE"},
        {"day", RegType::Date, Date(2024, 3, 31), Date(2024, 3, 31), "2024/03/31"},
        {"rate", RegType::Amount, Amount::FromUnits(-12345000), Amount::FromUnits(-12345000), "-1234.5"},
        // An empty text reads as one blank.
        {"empty-text", RegType::Text, std::string(), std::string(" "), ""},
        {"empty-int", RegType::Integer, std::string(), std::int64_t{0}, ""},
        {"no-day", RegType::Date, Date(), Date(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ReadReg(group_, c.code, c.type, c.def), c.expected);
        // With no caller transaction open, ReadReg starts and ends its own, leaving none open.
        EXPECT_FALSE(Data().InTransaction());
        EXPECT_EQ(Row("ACCREG", group_, c.code), (Stored{RegTypeName(c.type), c.storedText}));
        // Read again, the stored row answers: another default changes nothing.
        EXPECT_EQ(ReadReg(group_, c.code, c.type, std::string("9")), c.expected);
    }
}

// Two programs reading a data set whose setting is missing store its default
// at the same moment (two exports of one data set at once): the second takes
// the default without failing, and afterwards reads what was stored.
TEST_F(AccRegistryTest, ASettingStoredMeanwhileByAnotherReaderIsNoFailure) {
    // This insert stays uncommitted until after the first ReadReg below, so ReadReg cannot see it.
    db::Transaction other(DM().IBDatabaseDAT, db::Transaction::Kind::ReadCommitted);
    other.Start();
    {
        db::Statement s(other, "INSERT INTO ACCREG VALUES(:G,:C,:T,:X)");
        s.Set("G", group_).Set("C", "shared").Set("T", RegTypeName(RegType::Integer)).Set("X", "7");
        s.Execute();
    }
    // ReadReg returns its default 5; its own insert of the default meets the pending row, and it
    // must end without an exception or an open transaction.
    EXPECT_EQ(ReadReg(group_, "shared", RegType::Integer, std::int64_t{5}), RegValue(std::int64_t{5}));
    EXPECT_FALSE(Data().InTransaction());
    other.Commit();
    // Once the other insert is committed, the stored 7 is read; the default was never written over
    // it.
    EXPECT_EQ(ReadReg(group_, "shared", RegType::Integer, std::int64_t{5}), RegValue(std::int64_t{7}));
    EXPECT_EQ(Row("ACCREG", group_, "shared"), (Stored{RegTypeName(RegType::Integer), "7"}));
}

TEST_F(AccRegistryTest, StoredTextIsReadByTheRequestedType) {
    Insert("ACCREG", group_, "a", RegType::Text, "true");
    Insert("ACCREG", group_, "b", RegType::Integer, "12");
    Insert("ACCREG", group_, "c", RegType::Integer, "abc");
    Insert("ACCREG", group_, "d", RegType::Text, "2023/1/5");
    Insert("ACCREG", group_, "e", RegType::Text, "");
    struct Case {
        const char* code;
        RegType type;
        RegValue expected;
    };
    // "true" reads as true but as integer 0; "12" reads as 12 yen and as false; "abc" gives zero
    // or empty values; an empty text reads as one blank.
    const Case cases[] = {
        {"a", RegType::Bool, true},
        {"a", RegType::Integer, std::int64_t{0}},
        {"b", RegType::Text, std::string("12")},
        {"b", RegType::Amount, Amount::FromYen(12)},
        {"b", RegType::Bool, false},
        {"c", RegType::Integer, std::int64_t{0}},
        {"c", RegType::Amount, Amount()},
        {"c", RegType::Date, Date()},
        {"d", RegType::Date, Date(2023, 1, 5)},
        {"e", RegType::Text, std::string(" ")},
        {"e", RegType::Integer, std::int64_t{0}},
    };
    // Every code is stored, so the default "7" is never returned.
    for (const Case& c : cases) {
        EXPECT_EQ(ReadReg(group_, c.code, c.type, std::string("7")), c.expected)
            << c.code << " as " << static_cast<int>(c.type);
    }
    // The typed form returns the plain integer rather than a RegValue.
    EXPECT_EQ((ReadRegAs<RegType::Integer>(group_, "b", std::int64_t{0})), 12);
}

TEST_F(AccRegistryTest, WriteRegInsertsThenUpdatesTheText) {
    // "ソ" ends in 0x5C: the bytes must reach the database untouched.
    const std::string name = Sjis("ソフト①");
    // With no caller transaction, WriteReg commits at once, so Row already sees the row.
    WriteReg(group_, "name", RegType::Text, name);
    EXPECT_FALSE(Data().InTransaction());
    EXPECT_EQ(Row("ACCREG", group_, "name"), (Stored{Sjis("文字"), name}));
    EXPECT_EQ(ReadReg(group_, "name", RegType::Text, std::string()), RegValue(name));

    // An update keeps the stored type.
    WriteReg(group_, "name", RegType::Integer, std::int64_t{-9000000000});
    // The type column keeps the name from the insert although Integer was given; the value, beyond
    // 32 bits, is stored whole.
    EXPECT_EQ(Row("ACCREG", group_, "name"), (Stored{Sjis("文字"), "-9000000000"}));

    // An empty Date is stored as empty text; FromUnits(-5) is five ten-thousandths of a yen,
    // "-0.0005".
    const struct {
        const char* code;
        RegType type;
        RegValue value;
        const char* text;
    } cases[] = {
        {"f", RegType::Bool, false, "FALSE"},
        {"d", RegType::Date, Date(1999, 12, 31), "1999/12/31"},
        {"n", RegType::Date, Date(), ""},
        {"m", RegType::Amount, Amount::FromUnits(-5), "-0.0005"},
        {"i", RegType::Integer, std::int64_t{0}, "0"},
    };
    for (const auto& c : cases) {
        WriteReg(group_, c.code, c.type, c.value);
        EXPECT_EQ(Row("ACCREG", group_, c.code), (Stored{RegTypeName(c.type), c.text})) << c.code;
        EXPECT_EQ(ReadReg(group_, c.code, c.type, std::string()), c.value) << c.code;
    }
}

TEST_F(AccRegistryTest, DeleteRegRemovesOnlyThatSetting) {
    WriteReg(group_, "x", RegType::Integer, std::int64_t{1});
    WriteReg(group_, "y", RegType::Integer, std::int64_t{2});
    DeleteReg(group_, "x");
    // Deleting a code that was never stored raises no error.
    DeleteReg(group_, "never-stored");
    EXPECT_FALSE(Data().InTransaction());
    EXPECT_EQ(Row("ACCREG", group_, "x"), std::nullopt);
    EXPECT_TRUE(Row("ACCREG", group_, "y"));
    // After the delete, ReadReg finds no row and returns its default 3.
    EXPECT_EQ(ReadReg(group_, "x", RegType::Integer, std::int64_t{3}), RegValue(std::int64_t{3}));
}

TEST_F(AccRegistryTest, CallersTransactionIsLeftToTheCaller) {
    // With the caller's transaction open, WriteReg and ReadReg work inside it: ReadReg sees the
    // pending 4, while Row's separate transaction does not.
    Data().Start();
    WriteReg(group_, "pending", RegType::Integer, std::int64_t{4});
    EXPECT_EQ(ReadReg(group_, "pending", RegType::Integer, std::int64_t{0}), RegValue(std::int64_t{4}));
    ASSERT_TRUE(Data().InTransaction());
    EXPECT_EQ(Row("ACCREG", group_, "pending"), std::nullopt);  // not committed yet
    Data().Rollback();
    EXPECT_EQ(Row("ACCREG", group_, "pending"), std::nullopt);
}

TEST_F(AccRegistryTest, DatabaseErrorRollsBackWhatItStartedAndIsPassedOn) {
    // 200 single-byte characters exceed the 40-character code column, so the database rejects the
    // statement.
    const std::string tooLong(200, 'X');  // longer than the code column (40 characters, 80 bytes)
    WriteReg(group_, "kept", RegType::Integer, std::int64_t{1});

    // ReadReg and WriteReg roll back the transaction they started themselves before passing the
    // exception on.
    EXPECT_THROW(ReadReg(group_, tooLong, RegType::Text, std::string("a")), db::FbError);
    EXPECT_FALSE(Data().InTransaction());
    EXPECT_THROW(WriteReg(group_, tooLong, RegType::Text, std::string("a")), db::FbError);
    EXPECT_FALSE(Data().InTransaction());

    // The caller's transaction survives the error with its own work.
    Data().Start();
    WriteReg(group_, "kept", RegType::Integer, std::int64_t{2});
    // A failing DeleteReg inside the caller's transaction leaves it open, and the caller can still
    // commit its earlier write of 2.
    EXPECT_THROW(DeleteReg(tooLong, "kept"), db::FbError);
    ASSERT_TRUE(Data().InTransaction());
    Data().Commit();
    // The row keeps the integer type name from its first write; only the text became 2.
    EXPECT_EQ(Row("ACCREG", group_, "kept"), (Stored{Sjis("整数"), "2"}));
}

// ReadMsd reads and creates rows in MSD_HOUKOKU the way ReadReg does in ACCREG, except for empty
// stored text of a non-text type.
TEST_F(AccRegistryTest, ReadMsdCreatesMissingSettingsAndKeepsTheDefaultForEmptyText) {
    const std::string group = Sjis("青色申告");
    EXPECT_EQ(ReadMsd(group, "title", RegType::Text, Sjis("損益計算書")), RegValue(Sjis("損益計算書")));
    EXPECT_FALSE(Data().InTransaction());
    EXPECT_EQ(Row("MSD_HOUKOKU", group, "title"), (Stored{Sjis("文字"), Sjis("損益計算書")}));
    EXPECT_EQ(ReadMsd(group, "blank", RegType::Text, std::string()), RegValue(std::string(" ")));

    Insert("MSD_HOUKOKU", group, "rows", RegType::Integer, "25");
    Insert("MSD_HOUKOKU", group, "empty", RegType::Integer, "");
    EXPECT_EQ(ReadMsd(group, "rows", RegType::Integer, std::int64_t{10}), RegValue(std::int64_t{25}));
    // ReadReg reads empty integer text as 0, but ReadMsd returns the default 10 and leaves the
    // stored empty text as it is.
    EXPECT_EQ(ReadMsd(group, "empty", RegType::Integer, std::int64_t{10}), RegValue(std::int64_t{10}));
    EXPECT_EQ(Row("MSD_HOUKOKU", group, "empty"), (Stored{Sjis("整数"), ""}));
}

TEST_F(AccRegistryTest, ReadMsdEndsTheCallersTransaction) {
    const std::string group = Sjis("青色申告");
    // ReadMsd ends a transaction the caller started: it commits it after a successful read, so the
    // caller's pending write is saved too.
    Data().Start();
    WriteReg(group_, "with-msd", RegType::Integer, std::int64_t{8});
    ReadMsd(group, "title", RegType::Text, std::string("t"));
    EXPECT_FALSE(Data().InTransaction());
    EXPECT_TRUE(Row("ACCREG", group_, "with-msd"));  // committed with the report setting

    Data().Start();
    WriteReg(group_, "lost", RegType::Integer, std::int64_t{9});
    // When ReadMsd fails, it rolls back the caller's transaction, and the caller's pending write
    // is lost with it.
    EXPECT_THROW(ReadMsd(std::string(200, 'X'), "title", RegType::Text, std::string("t")), db::FbError);
    EXPECT_FALSE(Data().InTransaction());
    EXPECT_EQ(Row("ACCREG", group_, "lost"), std::nullopt);  // rolled back with the failed read
}

}  // namespace
}  // namespace zr::dataset
