/*
 * Checks freshly built reference databases against a checked-in object list and a few fixed schema
 * facts, and tests the SQL script splitter. The suite builds one system, one dataset and one
 * facility database once, and each test reaches them through File by kind name. The list-driven
 * test keeps one open transaction per kind and sends every list line to its own database, using
 * Count to run catalogue count queries. The splitter test needs no database.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/firebird.h"
#include "refdb/builder.h"
#include "refdb/sql_script.h"
#include "support/embedded.h"
#include "support/temp_dir.h"

namespace zr::refdb {
namespace {

using test::Embedded;

// Freshly created databases of the three kinds, shared by the checks.
class SchemaTest : public ::testing::Test {
protected:
    // Every test reads these three files by kind name, so the names here must match the ones File
    // receives. The facility database differs from the dataset one only in the flag passed to
    // CreateDatasetDatabase.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir();
        CreateSystemDatabase(*dir_ / "system.fdb");
        CreateDatasetDatabase(*dir_ / "dataset.fdb", false);
        CreateDatasetDatabase(*dir_ / "facility.fdb", true);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Gives the file for "system", "dataset" or "facility"; it is only valid between
    // SetUpTestSuite and TearDownTestSuite, while dir_ is set.
    static std::filesystem::path File(const std::string& kind) { return *dir_ / (kind + ".fdb"); }
    static test::TempDir* dir_;
};
test::TempDir* SchemaTest::dir_ = nullptr;

// Binds args in order to :A and :B, expects the query to yield a row, and returns its first
// column. A missing row counts as a test failure.
std::int64_t Count(db::Transaction& tr, const std::string& sql, const std::vector<std::string>& args) {
    db::Statement q(tr, sql);
    const char* names[] = {"A", "B"};
    for (std::size_t i = 0; i < args.size(); ++i) q.Set(names[i], args[i]);
    EXPECT_TRUE(q.Fetch());
    return q.AsInt(0);
}

TEST_F(SchemaTest, EveryListedObjectExists) {
    // Each list line names the database kind, the object kind and the name. A table line goes on
    // with its columns. A procedure or function line goes on with its input count, and a procedure
    // line then with its output names.
    std::ifstream in(std::string(ZR_SOURCE_DIR) + "/refdb/objects.txt");
    ASSERT_TRUE(in) << "refdb/objects.txt";
    // One attachment and one started transaction per kind stay open for the whole loop, so no line
    // reconnects.
    std::map<std::string, std::unique_ptr<db::Attachment>> atts;
    std::map<std::string, std::unique_ptr<db::Transaction>> trs;
    for (const char* kind : {"system", "dataset", "facility"}) {
        atts[kind] = std::make_unique<db::Attachment>();
        atts[kind]->Connect(Embedded(File(kind)));
        trs[kind] = std::make_unique<db::Transaction>(*atts[kind], db::Transaction::Kind::ReadCommitted);
        trs[kind]->Start();
    }
    int objects = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string db, kind, name;
        words >> db >> kind >> name;
        // An unknown database kind stops the test here, before operator[] below could insert an
        // empty entry.
        ASSERT_TRUE(trs.count(db)) << line;
        db::Transaction& tr = *trs[db];
        ++objects;
        if (kind == "table") {
            // The name is matched exactly against the catalogue, so list names must be spelled as
            // the catalogue stores them.
            EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=:A", {name}), 0)
                << "table " << name << " in " << db;
            std::string col;
            while (words >> col)
                EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:A "
                                    "AND RDB$FIELD_NAME=:B", {name, col}), 1)
                    << name << "." << col << " in " << db;
        } else if (kind == "procedure" || kind == "function") {
            int inputs = -1;
            // If the line ends after the name, this extraction does nothing and inputs stays -1.
            // No count can equal -1, so a missing count fails rather than passes.
            words >> inputs;
            if (kind == "function") {
                EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME=:A", {name}), 1)
                    << "function " << name;
                // Only positions above 0 are counted, so position 0 is left out of the comparison
                // with the listed input count.
                EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME=:A "
                                    "AND RDB$ARGUMENT_POSITION > 0", {name}), inputs) << name;
                // A function line has no output names, so any words after the count go unchecked.
                continue;
            }
            EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME=:A", {name}), 1)
                << "procedure " << name << " in " << db;
            // In the Firebird catalogue, parameter type 0 marks inputs and type 1 marks outputs.
            EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME=:A "
                                "AND RDB$PARAMETER_TYPE=0", {name}), inputs)
                << "inputs of " << name << " in " << db;
            std::string out;
            while (words >> out)
                EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME=:A "
                                    "AND RDB$PARAMETER_NAME=:B AND RDB$PARAMETER_TYPE=1", {name, out}), 1)
                    << name << " returns " << out << " in " << db;
        } else {
            ADD_FAILURE() << "unknown kind in " << line;
        }
    }
    // This is a lower bound rather than an exact count, so lines can be added to the list without
    // changing this test.
    EXPECT_GE(objects, 80) << "the whole list was read";
}

TEST_F(SchemaTest, DatabasesUseShiftJisAndDialect3) {
    for (const char* kind : {"system", "dataset", "facility"}) {
        db::Attachment att;
        att.Connect(Embedded(File(kind)));
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        // TRIM strips the padding the catalogue stores with the character-set name. The cross join
        // pairs the single rows of the two system tables.
        db::Statement q(tr, "SELECT TRIM(D.RDB$CHARACTER_SET_NAME) AS CS, M.MON$SQL_DIALECT AS DIALECT "
                            "FROM RDB$DATABASE D CROSS JOIN MON$DATABASE M");
        ASSERT_TRUE(q.Fetch());
        EXPECT_EQ(q.AsString("CS"), "SJIS_0208") << kind;
        EXPECT_EQ(q.AsInt("DIALECT"), 3) << kind;
    }
}

// The facility forms take the facility code first, so the ordinary call
// with the tax mode first must not be what a facility database offers.
TEST_F(SchemaTest, FacilityDatabasesTakeTheFacilityFormOfTheTrialBalance) {
    // Parameter number 0 is the first input: the dataset database must begin with TAX, the
    // facility database with SCODE.
    for (auto [kind, first] : {std::pair{"dataset", "TAX"}, std::pair{"facility", "SCODE"}}) {
        db::Attachment att;
        att.Connect(Embedded(File(kind)));
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement q(tr, "SELECT TRIM(RDB$PARAMETER_NAME) AS P FROM RDB$PROCEDURE_PARAMETERS "
                            "WHERE RDB$PROCEDURE_NAME='SP_SISANHYO' AND RDB$PARAMETER_TYPE=0 "
                            "AND RDB$PARAMETER_NUMBER=0");
        ASSERT_TRUE(q.Fetch());
        EXPECT_EQ(q.AsString("P"), first) << kind;
    }
}

TEST(SqlScriptTest, SplitsAtTerminatorsOutsideQuotesAndComments) {
    struct Case {
        const char* script;
        std::vector<std::string> statements;
    } cases[] = {
        {"SELECT 1 FROM X; SELECT ';' FROM Y;", {"SELECT 1 FROM X", "SELECT ';' FROM Y"}},
        {"-- a; b\nSELECT 1 FROM X;\n/* c; */", {"-- a; b\nSELECT 1 FROM X"}},
        {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; END\n^\nSET TERM ; ^\nCOMMIT;",
         {"CREATE PROCEDURE P AS BEGIN X = 1; END", "COMMIT"}},
        {"-- header\nSET TERM ^ ;\nEXECUTE BLOCK AS BEGIN END^\n-- note\nSET TERM ; ^\nSELECT 2 FROM Z;",
         {"EXECUTE BLOCK AS BEGIN END", "SELECT 2 FROM Z"}},
        {"  ; \n -- only a comment\n", {}},
    };
    // The cases show several rules. Terminators inside quotes or comments do not split. A leading
    // comment stays with its statement, while a trailing comment on its own yields nothing. SET
    // TERM lines, and the comments before them, are consumed and switch the terminator. Empty
    // statements are dropped.
    for (const Case& c : cases) EXPECT_EQ(SplitSqlScript(c.script), c.statements) << c.script;
}

}  // namespace
}  // namespace zr::refdb
