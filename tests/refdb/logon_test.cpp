/*
 * Exercises the log-on procedure and password storage of a freshly created system database. The
 * fixture inserts three operators and sets passwords for two of them through the stored procedure,
 * commits, and leaves a new transaction open for each test. Logon runs LOGONUSERTEST once and
 * expects exactly one row holding a result number, the log-on code and the job level: -1 for a
 * refusal, -3 for an operator logged on from another computer, 0 or 1 for success. Each successful
 * log-on leaves a row in LOGONUSERLIST, and the later tests read that table, scan every text
 * column for the plain password, and check SHA256_HEX against known digests.
 */
#include <string>

#include <gtest/gtest.h>

#include "db/firebird.h"
#include "platform/codec.h"
#include "refdb/builder.h"
#include "support/embedded.h"
#include "support/temp_dir.h"

namespace zr::refdb {
namespace {

using test::Embedded;

// A system database with three operators: 10 limited to its data-set
// rights, 11 with the right to every data set and job level 9, 12 without a
// password.
class LogonTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateSystemDatabase(dir_ / "system.fdb");
        att_.Connect(Embedded(dir_ / "system.fdb"));
        // Operators and passwords are inserted inside this transaction and committed before the
        // tests run.
        tr_.Start();
        db::Statement op(tr_, "INSERT INTO OPERATOR (GROUPID,OPCODE,OPNAME,JOBLEVEL,ALLDATA) "
                              "VALUES (10000,:OPCODE,:OPNAME,:JOBLEVEL,:ALLDATA)");
        // Set returns the statement, so one prepared insert is reused for all three operators with
        // new values each time.
        op.Set("OPCODE", 10).Set("OPNAME", "a").Set("JOBLEVEL", 2).Set("ALLDATA", 0).Execute();
        op.Set("OPCODE", 11).Set("OPNAME", "b").Set("JOBLEVEL", 9).Set("ALLDATA", 1).Execute();
        op.Set("OPCODE", 12).Set("OPNAME", "c").Set("JOBLEVEL", 1).Set("ALLDATA", 0).Execute();
        // Operator 12 gets no password here, which the refusal test relies on: it must fail with
        // an empty password as well as with the real one.
        db::Statement pw(tr_, "EXECUTE PROCEDURE SP_OPERATOR_SETPASSWORD(10000,:OPCODE,:PASWORD)");
        pw.Set("OPCODE", 10).Set("PASWORD", kSecret).Execute();
        pw.Set("OPCODE", 11).Set("PASWORD", kSecret).Execute();
        tr_.Commit();
        // A new transaction is left open for each test, so its log-on records and queries all run
        // in it.
        tr_.Start();
    }

    struct Result {
        std::int64_t num, logincode, joblevel;
    };
    Result Logon(const std::string& pc, int opcode, const std::string& password) {
        db::Statement q(tr_, "SELECT NUM,LOGINCODE,JOBLEVEL FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
        q.Set("PCNAME", pc).Set("GROUPID", 10000).Set("OPCODE", opcode).Set("APPVERSION", 2).Set("PASWORD", password);
        EXPECT_TRUE(q.Fetch());
        Result r{q.AsInt("NUM"), q.AsInt("LOGINCODE"), q.AsInt("JOBLEVEL")};
        // A second row would mean the procedure answers more than once for one log-on.
        EXPECT_FALSE(q.Fetch()) << "one row";
        return r;
    }

    static constexpr const char* kSecret = "Kx7-secret";
    test::TempDir dir_;
    db::Attachment att_;
    // Declared after att_, so the attachment already exists when the transaction is built on it.
    db::Transaction tr_{att_, db::Transaction::Kind::ReadCommitted};
};

TEST_F(LogonTest, RefusesUnknownOperatorsWrongPasswordsAndOperatorsWithoutPassword) {
    struct Case {
        int opcode;
        std::string password;
    } cases[] = {{99, kSecret}, {10, "wrong"}, {10, ""}, {10, std::string(kSecret) + " "}, {12, ""}, {12, kSecret}};
    for (const Case& c : cases) {
        Result r = Logon("pc1", c.opcode, c.password);
        EXPECT_EQ(r.num, -1) << c.opcode << " '" << c.password << "'";
        EXPECT_EQ(r.logincode, 0);
        EXPECT_EQ(r.joblevel, 0);
    }
    db::Statement n(tr_, "SELECT COUNT(*) FROM LOGONUSERLIST");
    ASSERT_TRUE(n.Fetch());
    // Refusals must not leave log-on rows behind, or a later log-on on another computer would be
    // refused as logged on elsewhere.
    EXPECT_EQ(n.AsInt(0), 0) << "a refused log-on leaves no record";
}

TEST_F(LogonTest, SuccessGivesCodeAndLevelAndRecordsTheLogon) {
    Result limited = Logon("pc1", 10, kSecret);
    EXPECT_EQ(limited.num, 0);
    EXPECT_EQ(limited.logincode, 10);
    EXPECT_EQ(limited.joblevel, 2);
    Result all = Logon("pc2", 11, kSecret);
    // NUM is 1 for operator 11, whose ALLDATA is set, and 0 for the limited operator 10.
    EXPECT_EQ(all.num, 1) << "the right to every data set";
    EXPECT_EQ(all.logincode, 11);
    EXPECT_EQ(all.joblevel, 9);

    db::Statement q(tr_, "SELECT OPCODE,LOGINCODE,PCNAME,APPVERSION FROM LOGONUSERLIST ORDER BY OPCODE");
    ASSERT_TRUE(q.Fetch());
    // The stored code combines group and operator: 10000 times 10000 plus 10 gives 100000010.
    EXPECT_EQ(q.AsInt("OPCODE"), 10000 * 10000 + 10) << "the log-on code";
    EXPECT_EQ(q.AsInt("LOGINCODE"), 10);
    EXPECT_EQ(q.AsString("PCNAME"), "pc1");
    EXPECT_EQ(q.AsInt("APPVERSION"), 2);
    ASSERT_TRUE(q.Fetch());
    EXPECT_EQ(q.AsInt("OPCODE"), 10000 * 10000 + 11);
    EXPECT_FALSE(q.Fetch());
}

TEST_F(LogonTest, AnOperatorLoggedOnElsewhereIsRefusedUntilTheRecordGoes) {
    ASSERT_EQ(Logon("pc1", 10, kSecret).num, 0);
    Result other = Logon("pc2", 10, kSecret);
    EXPECT_EQ(other.num, -3);
    EXPECT_EQ(other.logincode, 0);
    // Even while operator 10 is logged on at pc1, a wrong password from pc2 gives -1, not -3.
    EXPECT_EQ(Logon("pc2", 10, "wrong").num, -1) << "the password is checked first";
    EXPECT_EQ(Logon("pc1", 10, kSecret).num, 0) << "the same computer logs on again";

    // Deleting operator 10's log-on row frees the operator, and pc2 is then let in.
    db::Statement del(tr_, "DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
    del.Set("OPCODE", 10000 * 10000 + 10).Execute();
    EXPECT_EQ(Logon("pc2", 10, kSecret).num, 0);
}

TEST_F(LogonTest, PasswordsAreKeptOnlyAsSaltedHashes) {
    ASSERT_EQ(Logon("pc1", 10, kSecret).num, 0);
    // No text column of any table holds the password.
    db::Statement cols(tr_, "SELECT TRIM(RF.RDB$RELATION_NAME) AS T, TRIM(RF.RDB$FIELD_NAME) AS C "
                            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE "
                            "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME=RF.RDB$RELATION_NAME "
                            "WHERE COALESCE(R.RDB$SYSTEM_FLAG,0)=0 AND F.RDB$FIELD_TYPE IN (14,37,261)");
    int checked = 0;
    while (cols.Fetch()) {
        std::string table = cols.AsString("T"), column = cols.AsString("C");
        // The table and column names come from the database's own metadata, not from outside
        // input.
        db::Statement rows(tr_, "SELECT " + column + " FROM " + table);  // names from the metadata
        while (rows.Fetch()) {
            EXPECT_EQ(rows.AsString(0).find(kSecret), std::string::npos) << table << "." << column;
            ++checked;
        }
    }
    // At least one text value must have been read, so the scan cannot pass by finding no columns.
    EXPECT_GT(checked, 0);
    // Equal passwords, different salts, different hashes.
    db::Statement h(tr_, "SELECT PWSALT,PWHASH FROM OPERATOR WHERE OPCODE IN (10,11) ORDER BY OPCODE");
    ASSERT_TRUE(h.Fetch());
    std::string salt1 = h.AsString("PWSALT"), hash1 = h.AsString("PWHASH");
    ASSERT_TRUE(h.Fetch());
    // The salt must be 32 characters and the hash 64, so a stored password cannot be the plain
    // text.
    EXPECT_EQ(salt1.size(), 32u);
    EXPECT_EQ(hash1.size(), 64u);
    // Operators 10 and 11 share one password, so the differing hashes show the salt goes into the
    // hash.
    EXPECT_NE(salt1, h.AsString("PWSALT"));
    EXPECT_NE(hash1, h.AsString("PWHASH"));
}

TEST_F(LogonTest, Sha256MatchesTheStandardTestVectors) {
    struct Case {
        std::string message, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    db::Statement q(tr_, "SELECT SHA256_HEX(CAST(:MSG AS VARCHAR(2000) CHARACTER SET OCTETS)) FROM RDB$DATABASE");
    for (const Case& c : cases) {
        q.Set("MSG", c.message);
        ASSERT_TRUE(q.Fetch());
        EXPECT_EQ(q.AsString(0), c.digest) << c.message;
        // Closing the result before the next value is set lets the one statement run again for
        // each case.
        q.Close();
    }
    // A thousand "a": sixteen blocks.
    db::Statement m(tr_, "EXECUTE BLOCK RETURNS (D VARCHAR(64)) AS DECLARE S VARCHAR(2000) CHARACTER SET OCTETS; "
                         "BEGIN S = RPAD('', 1000, 'a'); D = SHA256_HEX(S); SUSPEND; END");
    ASSERT_TRUE(m.Fetch());
    EXPECT_EQ(m.AsString(0), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

}  // namespace
}  // namespace zr::refdb
