/*
 * Checks the demo data root that BuildDemo lays out and that BuildDataRoot refuses faulty
 * descriptions. The first test builds every demo data set into a temporary folder, then reads back
 * the settings and registry files, each data set's status file, the system database's data list
 * and log-on procedure, and each data set's journal and opening balances. The second test applies
 * one JSON patch at a time to a small balanced description and expects a DescriptionError for
 * each, while the unpatched description builds.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/firebird.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "refdb/builder.h"
#include "support/embedded.h"
#include "support/temp_dir.h"

namespace zr::refdb {
namespace {

using nlohmann::json;

using test::Embedded;

TEST(DemoBuilderTest, BuildsEveryDataSetWithListEntryAndStatusFile) {
    test::TempDir dir;
    BuiltRoot root = BuildDemo(dir.Path());
    // One built data set is expected per description, so a description the builder skipped shows
    // up as a size mismatch.
    std::vector<json> descriptions = DemoDatasetDescriptions();
    ASSERT_EQ(root.Datasets.size(), descriptions.size());
    EXPECT_EQ(root.DataRoot, dir.Path() / "appdata" / "TaveloZaimu");
    EXPECT_TRUE(std::filesystem::exists(root.SysDir / "ACCDEF.FDB"));

    platform::IniFile settings(root.SettingsFile);
    EXPECT_EQ(settings.ReadString("LOCAL", "SYSDIR"), root.SysDir.string());
    EXPECT_EQ(settings.ReadString("APPLICATION", "CONNECT"), "0");
    // Read as raw bytes: the product line must be Shift_JIS-encoded and end in CRLF, so a UTF-8 or
    // LF-only file fails the search.
    std::string registry = platform::ReadFileBytes(dir / "registry.ini");
    EXPECT_NE(registry.find(platform::Sjis("Product=Tavelo財務") + "\r\n"), std::string::npos);

    db::Attachment sys;
    sys.Connect(Embedded(root.SystemDatabase));
    db::Transaction str(sys, db::Transaction::Kind::ReadCommitted);
    str.Start();
    std::set<std::pair<int, int>> kinds;
    int midYear = 0, closingDay = 0;
    for (const BuiltDataset& d : root.Datasets) {
        // Each data set lives in a folder named by its record number padded to four digits, so
        // record 3 gives DATA/0003.
        char folder[8];
        std::snprintf(folder, sizeof folder, "%04d", d.Record);
        EXPECT_EQ(d.Folder, root.SysDir / "DATA" / folder);
        EXPECT_TRUE(std::filesystem::exists(d.Folder / "ACCDAT.FDB")) << d.Name;
        kinds.insert({d.DataType, d.CodeType});

        platform::IniFile status(d.Folder / "ACCDAT.ini");
        EXPECT_EQ(status.ReadString("DATASTS", "STATUS"), "1");
        EXPECT_EQ(status.ReadInteger("DATAINFO", "DATAKBN", 0), d.DataType);
        EXPECT_EQ(status.ReadInteger("DATAINFO", "CODEKBN", 0), d.CodeType);
        EXPECT_EQ(status.ReadInteger("DATAINFO", "SIWAKE", 0), d.Entries);
        EXPECT_EQ(status.ReadString("DATAINFO", "VERSION1"), "9.0.0");
        EXPECT_EQ(platform::SjisToUtf8(status.ReadString("DATAINFO", "DATALISTNAME")), d.Name);

        // The data list row is looked up under group 10000 by record, and its path, name and type
        // must match what the builder reported.
        db::Statement list(str, "SELECT PASNAME,ENTTEXT,DATATYPE,CODETYPE FROM DATALIST WHERE GROUPID=10000 AND REC=:REC");
        list.Set("REC", d.Record);
        ASSERT_TRUE(list.Fetch()) << d.Name;
        EXPECT_EQ(list.AsString("PASNAME"), d.Folder.string());
        EXPECT_EQ(platform::SjisToUtf8(list.AsString("ENTTEXT")), d.Name);
        EXPECT_EQ(list.AsInt("DATATYPE"), d.DataType);

        // The journal is real rows, two per entry, balanced in every period,
        // and the demo operator holds the data set's rights.
        db::Attachment att;
        att.Connect(Embedded(d.Database));
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        // Debits (TAISHAKU=1) count plus and every other side minus, so D is zero only when the
        // whole journal balances.
        db::Statement j(tr, "SELECT COUNT(*) AS N, SUM(IIF(TAISHAKU=1,KINGAKU,-KINGAKU)) AS D, "
                            "COUNT(DISTINCT KIKAN) AS P FROM SIWAKE");
        ASSERT_TRUE(j.Fetch());
        EXPECT_EQ(j.AsInt("N"), 2 * d.Entries) << d.Name;
        EXPECT_GT(d.Entries, 12) << d.Name;
        EXPECT_TRUE(j.AsAmount("D").IsZero()) << d.Name;
        db::Statement right(tr, "SELECT COUNT(*) FROM OPDEFSISETU OD INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE) "
                                "WHERE OD.OPCODE=:OPCODE");
        // The rights row is keyed by group 10000 times 10000 plus operator 10, giving 100000010.
        right.Set("OPCODE", 10000 * 10000 + 10);
        ASSERT_TRUE(right.Fetch());
        EXPECT_GT(right.AsInt(0), 0) << d.Name;
        // The balances at the first booked month (openings plus the movements
        // carried over from before a mid-year start) balance as well.
        db::Statement start(tr, "SELECT SUM(IIF(TAISHAKU IN (1,4), KAISIZAN, -KAISIZAN)) FROM SP_SISANHYO_KESSAN(0,-1)");
        ASSERT_TRUE(start.Fetch());
        EXPECT_TRUE(start.AsAmount(0).IsZero()) << d.Name;
        db::Statement facts(tr, "SELECT KAISINO,SIME FROM ACCDEF1");
        ASSERT_TRUE(facts.Fetch());
        // A first period number above 1 marks a mid-year start; a SIME other than 99 marks a
        // closing day before the month end.
        if (facts.AsInt("KAISINO") > 1) ++midYear;
        if (facts.AsInt("SIME") != 99) ++closingDay;
    }
    // Every kind of data set is there: general, other income (general code
    // type), real estate, clinic, agriculture and a corporation, one of them
    // starting mid-year and one with a closing day before the month end.
    EXPECT_EQ(kinds, (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}));
    EXPECT_GE(root.Datasets.size(), 6u);
    EXPECT_GT(midYear, 0);
    EXPECT_GT(closingDay, 0);
    // The demo operator 10 must log on with password demo from any computer; a negative NUM would
    // mean refusal.
    db::Statement logon(str, "SELECT NUM,LOGINCODE FROM LOGONUSERTEST('demo-pc',10000,10,2,'demo')");
    ASSERT_TRUE(logon.Fetch());
    EXPECT_GE(logon.AsInt("NUM"), 0);
    EXPECT_EQ(logon.AsInt("LOGINCODE"), 10);
    // Sorting by year offset descending puts the newest era first: with offset 2018, year 6 of era
    // R is 2024.
    db::Statement eras(str, "SELECT GSIGN,STARTDATE,YEAROFFSET FROM GENGO ORDER BY YEAROFFSET DESC");
    ASSERT_TRUE(eras.Fetch());
    EXPECT_EQ(eras.AsString("GSIGN"), "R");
    EXPECT_EQ(eras.AsDate("STARTDATE"), core::Date(2019, 5, 1));
    EXPECT_EQ(eras.AsInt("YEAROFFSET"), 2018);
}

TEST(DemoBuilderTest, RefusesDescriptionsThatCannotBeBooked) {
    // The base is balanced: 100 opening on account 101 against 100 on account 223, with 401 as a
    // revenue account to book against.
    const char* base = R"({"record": 2, "basic": {"DATATYPE": 2, "CODETYPE": 1, "SHOUGOU": "x",
        "KISHU": "2024-01-01", "KIMATU": "2024-12-31"},
      "accounts": [{"code": "101", "group": "1100", "line": 1, "opening": 100},
                   {"code": "223", "group": "2100", "line": 23, "opening": 100},
                   {"code": "401", "group": "4100", "line": 1}]})";
    struct Case {
        const char* what;
        json patch;
    } cases[] = {
        {"unbalanced openings", json::parse(R"([{"op": "replace", "path": "/accounts/1/opening", "value": 90}])")},
        {"unknown account", json::parse(R"([{"op": "add", "path": "/journal", "value": [{"date": "2024-02-01", "debit": "999", "credit": "401", "amount": 1}]}])")},
        {"date outside the year", json::parse(R"([{"op": "add", "path": "/journal", "value": [{"date": "2025-01-01", "debit": "101", "credit": "401", "amount": 1}]}])")},
        {"closing outside a quarter end", json::parse(R"([{"op": "add", "path": "/journal", "value": [{"date": "2024-02-29", "closing": true, "debit": "101", "credit": "401", "amount": 1}]}])")},
        {"unknown column", json::parse(R"([{"op": "add", "path": "/basic/NOSUCH", "value": 1}])")},
        {"table not filled by descriptions", json::parse(R"([{"op": "add", "path": "/tables", "value": {"SIWAKE": [{"KCODE": "101"}]}}])")},
    };
    // A fresh folder per case keeps a half-built root from one case out of the next.
    for (const Case& c : cases) {
        test::TempDir dir;
        json d = json::parse(base).patch(c.patch);
        EXPECT_THROW(BuildDataRoot(dir.Path(), json::object(), {d}), DescriptionError) << c.what;
    }
    test::TempDir dir;
    // The base building cleanly shows each refusal above comes from its patch alone.
    EXPECT_NO_THROW(BuildDataRoot(dir.Path(), json::object(), {json::parse(base)})) << "the base description builds";
}

}  // namespace
}  // namespace zr::refdb
