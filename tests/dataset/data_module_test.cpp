// The data module's operations on the wizard's path, against the demo data
// root: stand-alone on the embedded engine and client/server through the
// test server on 127.0.0.1.
#include "dataset/data_module.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/calendar.h"
#include "dataset/data_info.h"
#include "startup/process_hooks.h"
#include "startup/startup_env.h"
#include "startup/utils.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "refdb/builder.h"
#include "support/demo_environment.h"
#include "support/fb_test_server.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::dataset {

using core::BuiltInGengo;
using core::Date;
using core::GengoTable;
using core::SetGengoTable;
using core::TGengoArray;
using core::PeriodsBeforeMonth;
using startup::Env;
using startup::Hooks;
using startup::ProcessHooks;
using startup::TStartupEnv;
using startup::kClientServer;
using startup::kStandAlone;

namespace {

namespace fs = std::filesystem;
enum class Mode { StandAlone, ClientServer };

// Fixture for both modes: the demo data root is built in a temporary folder, the environment is
// set for the mode, and the data module is created. No operator is logged on until a test does so.
class DataModuleTest : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        std::optional<test::FbTestServer> server;
        if (GetParam() == Mode::ClientServer) {
            ZR_REQUIRE_TEST_SERVER(server);
        }
        root_ = refdb::BuildDemo(dir_.Path());
        test::ModeEnv(root_, dir_.Path(), server);
        CreateDataModule();
    }
    void TearDown() override {
        if (HasDataModule()) DestroyDataModule();
        // Process hooks are reset as well, so a data verifier installed by one test is not used by
        // the next.
        Hooks() = ProcessHooks();
    }

    struct Logon {
        std::int64_t num, code, level;
    };
    // Runs the log-on procedure with application version 2 and returns its three columns. The
    // tests show NUM is -1 for a wrong password or an unknown operator, -3 when the operator is
    // already on from another PC, and 0 or 1 on success.
    Logon LogOn(const std::string& pc, int opcode, const std::string& password) {
        db::Transaction& tr = DM().IBTransactionDEF;
        tr.Start();
        db::Statement q(tr, "SELECT NUM,LOGINCODE,JOBLEVEL FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
        q.Set("PCNAME", pc).Set("GROUPID", 10000).Set("OPCODE", opcode).Set("APPVERSION", 2).Set("PASWORD", password);
        EXPECT_TRUE(q.Fetch());
        Logon r{q.AsInt("NUM"), q.AsInt("LOGINCODE"), q.AsInt("JOBLEVEL")};
        q.Close();
        tr.Commit();
        return r;
    }
    // Logs the demo operator on and keeps the identity as the log-on dialog does.
    void LogOnOperator(int opcode, const std::string& password) {
        ASSERT_TRUE(DM().fnAccDefConnected());
        // The log-on code is built as group × 10000 + code, so group 10000 and code 10 give
        // 100000010. SYSDEF is read last because its row is keyed by that code.
        Logon r = LogOn(Env().PcName, opcode, password);
        ASSERT_TRUE(r.num == 0 || r.num == 1) << r.num;
        Env().OperatorCode = int(r.code);
        Env().LogonCode = Env().GroupId * 10000 + int(r.code);
        Env().JobLevel = int(r.level);
        // NUM 1 grants access to all data sets.
        DM().AllDataAllowed = r.num == 1;
        ASSERT_TRUE(DM().fnGetSysDef());
    }
    // Runs one statement on the system database and commits it.
    static void ExecDef(const std::string& sql) {
        db::Transaction& tr = DM().IBTransactionDEF;
        tr.Start();
        db::Statement(tr, sql).Execute();
        tr.Commit();
    }
    // Data sets are taken by position in the built list, not by record number; at() throws when
    // there is no data set at that index.
    std::string Folder(int index = 0) const { return root_.Datasets.at(size_t(index)).Folder.string(); }
    std::string StatusFileStatus(const std::string& folder) {
        // The STATUS key of the DATASTS section in the folder's ACCDAT.ini, which marks the data
        // set as free or in use.
        return platform::IniFile(fs::path(folder) / "ACCDAT.ini").ReadString("DATASTS", "STATUS");
    }

    test::TempDir dir_;
    test::MessageRecorder messages_;
    refdb::BuiltRoot root_;
};

TEST_P(DataModuleTest, LogOnSettingsErasAndLogOff) {
    ASSERT_TRUE(DM().fnAccDefConnected());
    EXPECT_EQ(LogOn("pc-a", 10, "wrong").num, -1);
    EXPECT_EQ(LogOn("pc-a", 99, "demo").num, -1);
    Logon ok = LogOn("pc-a", 10, "demo");
    EXPECT_TRUE(ok.num == 0 || ok.num == 1);
    EXPECT_EQ(ok.code, 10);
    // The same operator logging on from a second PC is refused with -3 while the first log-on
    // stands.
    EXPECT_EQ(LogOn("pc-b", 10, "demo").num, -3);  // already logged on from pc-a

    // Set by hand to what LogOnOperator would store for group 10000 and operator 10.
    Env().LogonCode = 10000 * 10000 + 10;
    ASSERT_TRUE(DM().fnGetSysDef());
    EXPECT_EQ(DM().SysDef.DataCheck, 1);
    EXPECT_EQ(DM().SysDef.KingakuPlus, 0);
    ASSERT_TRUE(DM().fnGetSysDef());  // the row made on first use is read back

    TSysIniRec office;
    // Both the reserve field and CRLF-separated text go through a write and a read under key 10.
    office.Reserve[2] = 7;
    office.Sstr = platform::Sjis("NAME=デモ事務所\r\nTEL=03-0000-0000");
    ASSERT_TRUE(DM().SetSysIni(10, office));
    TSysIniRec back;
    ASSERT_TRUE(DM().GetSysIni(10, back));
    EXPECT_EQ(back.Reserve[2], 7);
    EXPECT_EQ(back.Sstr, office.Sstr);

    ASSERT_TRUE(DM().LoadGengo());
    ASSERT_FALSE(GengoTable().empty());
    EXPECT_EQ(GengoTable().front().ShortName, "R");
    EXPECT_EQ(GengoTable().front().StartDate, Date(2019, 5, 1));

    // Deleting the log-on record frees the operator, so pc-b is no longer refused with -3.
    DM().DeleteLogonInfo();
    EXPECT_NE(LogOn("pc-b", 10, "demo").num, -3);
    EXPECT_TRUE(messages_.entries.empty()) << messages_.entries.front().text;
}

// The operator's "KingakuPlus" comes from his own row; a system database
// whose SYSDEF has no such column reads as 0.
TEST_P(DataModuleTest, KingakuPlusIsReadFromTheOperatorsRow) {
    LogOnOperator(10, "demo");
    // SYSDEF rows are keyed by OPCODE, which holds the operator's log-on code.
    const std::string operatorRow = " WHERE OPCODE=" + std::to_string(Env().LogonCode);
    for (int value : {1, 0}) {
        SCOPED_TRACE(value);
        ExecDef("UPDATE SYSDEF SET KingakuPlus=" + std::to_string(value) + operatorRow);
        ASSERT_TRUE(DM().fnGetSysDef());
        EXPECT_EQ(DM().SysDef.KingakuPlus, value);
    }
    // The value is set to 1 before the column is dropped, so the 0 read afterwards cannot be a
    // value left over from the table.
    ExecDef("UPDATE SYSDEF SET KingakuPlus=1" + operatorRow);
    ExecDef("ALTER TABLE SYSDEF DROP KingakuPlus");
    ASSERT_TRUE(DM().fnGetSysDef());
    EXPECT_EQ(DM().SysDef.KingakuPlus, 0);
    EXPECT_TRUE(messages_.entries.empty()) << messages_.entries.front().text;
}

// The eras as (name, sign, first day), for comparing tables.
std::vector<std::tuple<std::string, std::string, Date>> Eras(const TGengoArray& table) {
    std::vector<std::tuple<std::string, std::string, Date>> out;
    for (const auto& g : table) out.emplace_back(g.Name, g.ShortName, g.StartDate);
    return out;
}

// An era table that is read but empty gives the built-in eras; one that
// cannot be read is reported, fails the load and leaves the eras as they were.
TEST_P(DataModuleTest, AnEmptyEraTableGivesTheBuiltInErasAndAnUnreadableOneIsReported) {
    LogOnOperator(10, "demo");
    // A one-era table that differs from the built-in eras, so the test can see whether a load
    // replaced it or left it alone.
    const TGengoArray stale = {{"X", "X", Date(2000, 1, 1), 2000}};

    SetGengoTable(stale);
    ExecDef("DELETE FROM GENGO");
    ASSERT_TRUE(DM().LoadGengo());
    EXPECT_EQ(Eras(GengoTable()), Eras(BuiltInGengo()));
    EXPECT_TRUE(messages_.entries.empty()) << messages_.entries.front().text;

    // The table read above stays in use by the attachment until it closes.
    DM().AccDefDisconnect();
    // Reconnecting releases the attachment's hold on GENGO, so the DROP below can go through.
    ASSERT_TRUE(DM().fnAccDefConnected());
    ExecDef("DROP TABLE GENGO");
    SetGengoTable(stale);
    EXPECT_FALSE(DM().LoadGengo());
    EXPECT_EQ(Eras(GengoTable()), Eras(stale));
    // The failed load leaves no transaction open. It shows exactly one error, and the error log
    // names the operation that failed.
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_EQ(messages_.entries[0].type, platform::MsgType::Error);
    EXPECT_NE(messages_.entries[0].text.find("元号の取得に失敗しました。"), std::string::npos);
    EXPECT_NE(platform::ReadFileBytes(Env().LogDir / "ErrFbAccess.log").find("TDM.LoadGengo"), std::string::npos);
}

TEST_P(DataModuleTest, ConnectsReadsAndReleasesADataSet) {
    LogOnOperator(30, "demo30");  // an operator with rights to record 1 only
    const std::string folder = Folder();
    // With the third argument true, stand-alone connection marks the status file as in use with
    // "2"; disconnection sets it back to "1".
    ASSERT_TRUE(DM().fnAccDatConnected({}, folder, true));
    if (GetParam() == Mode::StandAlone) { EXPECT_EQ(StatusFileStatus(folder), "2"); }

    ASSERT_TRUE(DM().fnGetAccInfo());
    const TAccInfo& a = DM().AccInfo;
    EXPECT_EQ(a.DataType, 2);
    EXPECT_EQ(a.CodeType, 1);
    EXPECT_EQ(a.DataTypeName, platform::Sjis("個人"));
    EXPECT_EQ(a.CodeTypeName, platform::Sjis("一般"));
    EXPECT_FALSE(a.Shougou.empty());
    EXPECT_FALSE(a.Kishu.IsNull());
    // The first and last cells of the period are derived from the start month number and from the
    // closing date within the period.
    EXPECT_EQ(a.FirstCell, PeriodsBeforeMonth(a.KaisiNo));
    EXPECT_EQ(a.LastCell, PeriodNoOfDate(a.Sime, 0, a.Kimatu, a.Kimatu, a.Kishu));
    EXPECT_EQ(a.SystemCodes.count(platform::Sjis("元入金")), 1u);
    // Read in one query each, the names and codes are those the reading one
    // by one gives.
    EXPECT_EQ(a.TotalNames.size(), 5u);
    for (const auto& [group, name] : a.TotalNames) EXPECT_EQ(name, DM().fnGetAccTotalName("PLUSNAME", group)) << group;
    // A name is in SystemCodes exactly when SetSystemCode finds it, and then with the same code
    // pair.
    for (const char* n : {"現金", "仮払消費税", "仮受消費税", "繰越利益剰余金", "諸口", "事業主貸", "事業主借", "元入金"}) {
        std::string kcode, userCode;
        const bool found = DM().SetSystemCode(platform::Sjis(n), kcode, userCode);
        ASSERT_EQ(a.SystemCodes.count(platform::Sjis(n)), found ? 1u : 0u) << n;
        if (found) {
            EXPECT_EQ(a.SystemCodes.at(platform::Sjis(n)), std::make_pair(kcode, userCode)) << n;
        }
    }

    // Operator 30 has rights to this data set, so the rights check passes.
    EXPECT_TRUE(DM().fnGetExistsOpeDefSisetu());
    const std::string version = DM().fnGetDataBaseVer();
    EXPECT_GE(std::stoi(version), 9) << version;

    // The version of an older data set reads as it is stored.
    {
        db::Transaction& tr = DM().IBTransactionDAT;
        tr.Start();
        // The data set's stored major version is lowered to 8 to check that the version is read as
        // stored.
        db::Statement(tr, "UPDATE ACCVERSION SET MAJOR=8 WHERE REC=1").Execute();
        tr.Commit();
    }
    const std::string old = DM().fnGetDataBaseVer();
    EXPECT_EQ(old.substr(0, 2), "8.");

    EXPECT_TRUE(DM().AccDatDisConnected(folder, true, false));
    EXPECT_FALSE(DM().IBDatabaseDAT.Connected());
    if (GetParam() == Mode::StandAlone) { EXPECT_EQ(StatusFileStatus(folder), "1"); }
    EXPECT_TRUE(messages_.entries.empty()) << messages_.entries.front().text;
}

// The record holds the basic settings the statement, the trial balance and
// the depreciation schedule take from it, text as stored (trailing blanks
// included); the columns older data sets lack read as 0 and empty.
TEST_P(DataModuleTest, TheRecordHoldsTheBasicSettingsAndDefaultsWhatOlderDataSetsLack) {
    LogOnOperator(10, "demo");
    const std::string folder = Folder();  // the general business with manufacturing
    ASSERT_TRUE(DM().fnAccDatConnected({}, folder, false));
    db::Transaction& tr = DM().IBTransactionDAT;
    tr.Start();
    // ADD2 ends in a blank, and the read must keep it.
    db::Statement(tr, "UPDATE ACCDEF1 SET SDAI_HASUU2=1, SDAI_HASUU3=2, SCODE2='B07', BUMON=1, ADD2=:ADD2")
        .Set("ADD2", platform::Sjis("二階 "))
        .Execute();
    tr.Commit();
    ASSERT_TRUE(DM().fnGetAccInfo());
    {
        const TAccInfo& a = DM().AccInfo;
        EXPECT_EQ(a.SdaiHasuu2, 1);
        EXPECT_EQ(a.SdaiHasuu3, 2);
        EXPECT_EQ(a.GenkaUse, 1);
        EXPECT_EQ(a.GenkaHword, (std::array<std::string, 7>{"", "", "", platform::Sjis("材料費"),
                                                            platform::Sjis("労務費"), platform::Sjis("経費"),
                                                            platform::Sjis("外注加工費")}));
        EXPECT_EQ(a.Bumon, 1);
        EXPECT_EQ(a.Skana, platform::Sjis("ヤマダセイサクショ"));
        EXPECT_EQ(a.Post, "144-0052");
        EXPECT_EQ(a.Add1, platform::Sjis("東京都大田区蒲田五丁目10番1号"));
        EXPECT_EQ(a.Add2, platform::Sjis("二階 "));
        EXPECT_EQ(a.Tel, "03-1111-2222");
        EXPECT_EQ(a.AoAdd1, platform::Sjis("東京都大田区蒲田五丁目10番1号"));
        EXPECT_EQ(a.AoAdd2, "");
        EXPECT_EQ(a.AoKana, platform::Sjis("ヤマダ タロウ"));
        EXPECT_EQ(a.AoSimei, platform::Sjis("山田 太郎"));
        EXPECT_EQ(a.AoGyoushu, platform::Sjis("金属加工業"));
        EXPECT_EQ(a.AoYago, platform::Sjis("山田製作所"));
        EXPECT_EQ(a.AoKanyu, platform::Sjis("蒲田青色申告会"));
        EXPECT_EQ(a.AoTel, "03-1111-2222");
        EXPECT_EQ(a.AoShokugyo1, platform::Sjis("製造業"));
        EXPECT_EQ(a.AoShokugyo2, "");
        EXPECT_EQ(a.Scode2, "B07");
        EXPECT_TRUE(a.HeaderComplete);
    }

    // A data set without a blue-return header column still connects; only
    // the statement, which needs it, refuses it.
    tr.Start();
    for (const char* column : {"SDAI_HASUU2", "SDAI_HASUU3", "GENKA_USE", "GENKA_HWORD6", "AO_KANYU"})
        db::Statement(tr, std::string("ALTER TABLE ACCDEF1 DROP ") + column).Execute();
    tr.Commit();
    ASSERT_TRUE(DM().fnGetAccInfo());
    const TAccInfo& a = DM().AccInfo;
    EXPECT_EQ(a.SdaiHasuu2, 0);
    EXPECT_EQ(a.SdaiHasuu3, 0);
    EXPECT_EQ(a.GenkaUse, 0);
    // GENKA_HWORD6 was dropped, so element 6 reads empty while element 5 is still read.
    EXPECT_EQ(a.GenkaHword[5], platform::Sjis("経費"));
    EXPECT_EQ(a.GenkaHword[6], "");
    EXPECT_EQ(a.Scode2, "B07");
    EXPECT_EQ(a.AoKanyu, "");
    // AO_KANYU is among the dropped columns, so the header is no longer complete.
    EXPECT_FALSE(a.HeaderComplete);
    EXPECT_TRUE(messages_.entries.empty()) << messages_.entries.front().text;
}

TEST_P(DataModuleTest, AnOperatorWithoutRightsIsRefusedAndJobLevelNinePasses) {
    LogOnOperator(30, "demo30");
    ASSERT_TRUE(DM().fnAccDatConnected({}, Folder(), false));
    {
        db::Transaction& tr = DM().IBTransactionDAT;
        tr.Start();
        // Removing the operator's rows from OPDEFSISETU takes away his rights to this data set.
        db::Statement del(tr, "DELETE FROM OPDEFSISETU WHERE OPCODE=:OPCODE");
        del.Set("OPCODE", Env().LogonCode).Execute();
        tr.Commit();
    }
    EXPECT_FALSE(DM().fnGetExistsOpeDefSisetu());
    // Job level 9 passes the rights check without any OPDEFSISETU row.
    Env().JobLevel = 9;
    EXPECT_TRUE(DM().fnGetExistsOpeDefSisetu());
}

// Overwrites part of a data page of the journal, as a disk fault would.
bool DamageJournal(const fs::path& file, int relationId) {
    // Scans the file in 8192-byte pages. The first page whose first byte is 5 and whose 16-bit
    // field at offset 20 equals relationId gets 16 bytes of 0xA5 written from offset 24. The
    // function returns false when no page matches.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    constexpr int kPageSize = 8192;
    std::vector<char> page(kPageSize);
    for (long n = 0; f.read(page.data(), kPageSize); ++n) {
        std::uint16_t relation;
        // The field is copied out with memcpy rather than read through a cast, which avoids an
        // unaligned read.
        std::memcpy(&relation, &page[20], sizeof relation);
        if (page[0] != 5 || relation != relationId) continue;
        // The read has already moved past this page, so the write position is set back explicitly
        // to page n plus 24.
        f.seekp(n * kPageSize + 24);
        const std::string junk(16, '\xA5');
        f.write(junk.data(), std::streamsize(junk.size()));
        return bool(f);
    }
    return false;
}

TEST_P(DataModuleTest, VerificationPassesCleanDataAndMarksADamagedDataSet) {
    LogOnOperator(10, "demo");
    // The hook sends every verifier call to the data module's own check of the data set.
    Hooks().DataVerifier = [](const std::string& host, const std::string& folder, bool silent) {
        return DM().VerifyDataSet(host, folder, silent);
    };
    const std::string folder = Folder();
    // Verification is forced here, and the undamaged data set passes without any message.
    EXPECT_TRUE(DM().CallVerifier(Env().HostName, folder, true, false));
    EXPECT_TRUE(messages_.entries.empty());

    int relationId = 0;
    ASSERT_TRUE(DM().fnAccDatConnected({}, folder, false));
    {
        db::Transaction& tr = DM().IBTransactionDAT;
        tr.Start();
        // The relation id of the SIWAKE table tells DamageJournal which pages to damage.
        db::Statement q(tr, "SELECT RDB$RELATION_ID AS R FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='SIWAKE'");
        ASSERT_TRUE(q.Fetch());
        relationId = int(q.AsInt("R"));
        q.Close();
        tr.Commit();
    }
    // The data set is disconnected before its file is written to directly.
    DM().AccDatDisConnected(folder, false, false);
    ASSERT_TRUE(DamageJournal(fs::path(folder) / "ACCDAT.FDB", relationId));

    // Switched off and not forced, the verifier is not asked.
    DM().SysDef.DataCheck = 0;
    EXPECT_TRUE(DM().CallVerifier(Env().HostName, folder, false, false));
    EXPECT_TRUE(messages_.entries.empty());

    // Forced verification of the damaged file fails. It sets DamageFound and shows one message; it
    // marks the status file "10" in stand-alone mode and sets DATA_STATUS to 1 in the data list.
    EXPECT_FALSE(DM().CallVerifier(Env().HostName, folder, true, false));
    EXPECT_TRUE(DM().DamageFound);
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_NE(messages_.entries[0].text.find("データ検証の結果、このデータは破損している恐れがあります。"), std::string::npos);
    if (GetParam() == Mode::StandAlone) { EXPECT_EQ(StatusFileStatus(folder), "10"); }
    int rec = 0, child = -1;
    // The record number is worked out from the folder path to find the data set's row in DATALIST.
    DM().DataListNumbers(folder, rec, child);
    ASSERT_EQ(rec, root_.Datasets.front().Record);
    db::Transaction& tr = DM().IBTransactionDEF;
    tr.Start();
    db::Statement q(tr, "SELECT DATA_STATUS FROM DATALIST WHERE REC=:REC");
    q.Set("REC", rec);
    ASSERT_TRUE(q.Fetch());
    EXPECT_EQ(q.AsInt("DATA_STATUS"), 1);
    q.Close();
    tr.Commit();
}

// A data set connected ahead on a thread of its own is taken over by the
// data module's connection (the same server connection); one made ahead for
// another data set is let go and the data set connected anew, and a failed
// one is connected anew and reported as ever.
TEST_P(DataModuleTest, ADataSetConnectedAheadIsTakenOverWhenItIsTheOneConnected) {
    LogOnOperator(10, "demo");
    // The connections to a data set's database other than the one asking.
    const auto connections = [](const std::string& folder) {
        // The probe's own attachment is left out through CURRENT_CONNECTION, and system
        // attachments are left out through MON$SYSTEM_FLAG=0, so only other user connections are
        // counted.
        db::Attachment probe;
        probe.Connect(DM().DataSetParams({}, folder));
        db::Transaction t(probe, db::Transaction::Kind::ReadCommitted);
        t.Start();
        db::Statement q(t, "SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS "
                           "WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION AND MON$SYSTEM_FLAG=0");
        std::vector<std::int64_t> ids;
        while (q.Fetch()) ids.push_back(q.AsInt(0));
        return ids;
    };
    // The attachment id of the data module's own connection to the data set.
    const auto dataModuleConnection = [] {
        db::Transaction t(DM().IBDatabaseDAT, db::Transaction::Kind::ReadCommitted);
        t.Start();
        db::Statement q(t, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        EXPECT_TRUE(q.Fetch());
        return q.AsInt(0);
    };
    // wait() blocks until the connection made ahead has finished.
    DM().ConnectDataSetAhead(Folder()).wait();
    const std::vector<std::int64_t> ahead = connections(Folder());
    ASSERT_EQ(ahead.size(), 1u);
    ASSERT_TRUE(DM().fnAccDatConnected({}, Folder(), false));
    // The data module uses the very attachment made ahead, and no second one appears.
    EXPECT_EQ(dataModuleConnection(), ahead[0]);
    EXPECT_EQ(connections(Folder()), ahead);
    DM().AccDatDisConnected(Folder(), false, false);

    // Made ahead for another data set: let go; this one is connected anew.
    DM().ConnectDataSetAhead(Folder(1)).wait();
    ASSERT_EQ(connections(Folder(1)).size(), 1u);
    ASSERT_TRUE(DM().fnAccDatConnected({}, Folder(), false));
    // The attachment made ahead for data set 1 is closed, and data set 0 has exactly one new
    // connection.
    EXPECT_TRUE(connections(Folder(1)).empty());
    EXPECT_EQ(connections(Folder()).size(), 1u);
    DM().AccDatDisConnected(Folder(), false, false);
    EXPECT_TRUE(messages_.entries.empty());

    const std::string missing = (dir_ / "no-such-folder").string();
    // Connecting ahead to a missing folder fails, and so does the direct connection after it;
    // exactly one message is shown.
    DM().ConnectDataSetAhead(missing).wait();
    EXPECT_FALSE(DM().fnAccDatConnected({}, missing, false));
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_NE(messages_.entries[0].text.find("ユーザーデータベースの接続処理に失敗しました。"), std::string::npos);
}

TEST_P(DataModuleTest, AFailedConnectionIsLoggedWithItsOperationAndNoPassword) {
    // In stand-alone mode a marker password is used. In client/server mode the server's real
    // password is kept, so that the connection attempt itself can still be made.
    Env().DbPassword = GetParam() == Mode::ClientServer ? Env().DbPassword : "pw-never-logged";
    EXPECT_FALSE(DM().fnAccDatConnected({}, (dir_ / "no-such-folder").string(), true));
    ASSERT_FALSE(messages_.entries.empty());
    EXPECT_NE(messages_.entries[0].text.find("ユーザーデータベースの接続処理に失敗しました。"), std::string::npos);
    const std::string log = platform::ReadFileBytes(Env().LogDir / "ErrFbAccess.log");
    EXPECT_NE(log.find("TDM.fnAccDatConnected"), std::string::npos);
    // Every file in the log folder and every message is searched for the password.
    for (const auto& file : fs::directory_iterator(Env().LogDir))
        EXPECT_EQ(platform::ReadFileBytes(file.path()).find(Env().DbPassword), std::string::npos) << file.path();
    for (const auto& m : messages_.entries) EXPECT_EQ(m.text.find(Env().DbPassword), std::string::npos);
}

// The connection marks only a free data set in use, naming this process,
// and lets go only its own mark: another holder's mark stays byte for byte
// through a connection and a disconnection of this process, and a mark
// left by a process of this computer that has ended is taken over.
TEST_P(DataModuleTest, OnlyThisProcesssOwnInUseMarkIsSetAndCleared) {
    // Only stand-alone data sets have the ACCDAT.ini status file.
    if (GetParam() != Mode::StandAlone) GTEST_SKIP() << "the status file belongs to stand-alone data sets";
    LogOnOperator(10, "demo");
    const std::string folder = Folder();
    const std::string file = (fs::path(folder) / "ACCDAT.ini").string();
    const auto section = [&] { return startup::ReadIniSection(file, "DATASTS"); };

    ASSERT_TRUE(DM().fnAccDatConnected({}, folder, true));
    platform::IniFile own(file);
    EXPECT_EQ(own.ReadString("DATASTS", "STATUS"), "2");
    EXPECT_EQ(own.ReadString("DATASTS", "HOLDER_PID"), std::to_string(getpid()));
    EXPECT_EQ(own.ReadString("DATASTS", "HOLDER_HOST"), platform::HostName());
    DM().AccDatDisConnected(folder, true, false);
    // After this process disconnects, the section holds exactly these three keys; the holder keys
    // are gone.
    EXPECT_EQ(section(), "STATUS=1\r\nSHARE_STATUS=1\r\nUPDATE_LOCK=0\r\n");

    // The child exits at once, and waitpid reaps it, so its pid names a process of this computer
    // that has ended.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const struct {
        const char* holder;
        std::string lines;
        bool taken;
    } cases[] = {
        {"another computer", "STATUS=2\r\nOPCODE=12\r\nHOLDER_HOST=keiri-pc2\r\nHOLDER_PID=4242\r\nUPDATE_LOCK=0\r\n", false},
        {"a running process of this computer",
         "STATUS=2\r\nOPCODE=12\r\nHOLDER_HOST=" + platform::HostName() + "\r\nHOLDER_PID=" + std::to_string(getppid()) +
             "\r\nUPDATE_LOCK=0\r\n",
         false},
        {"no process named", "STATUS=2\r\nOPCODE=12\r\nUPDATE_LOCK=0\r\n", false},
        {"the verifier's damage mark", "STATUS=10\r\nOPCODE=12\r\nUPDATE_LOCK=0\r\n", false},
        {"an ended process of this computer",
         "STATUS=2\r\nOPCODE=12\r\nHOLDER_HOST=" + platform::HostName() + "\r\nHOLDER_PID=" + std::to_string(ended) +
             "\r\nUPDATE_LOCK=0\r\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        startup::WriteIniSection(file, "DATASTS", c.lines);
        ASSERT_TRUE(DM().fnAccDatConnected({}, folder, true));
        // The section is unchanged after connecting exactly when the mark was not taken over.
        EXPECT_EQ(section() == c.lines, !c.taken) << section();
        DM().AccDatDisConnected(folder, true, false);
        // A mark that was taken over is set back to the free state on disconnect; any other mark
        // keeps its original bytes.
        EXPECT_EQ(section(), c.taken ? "STATUS=1\r\nSHARE_STATUS=1\r\nUPDATE_LOCK=0\r\n" : c.lines);
    }
    EXPECT_TRUE(messages_.entries.empty()) << messages_.entries.front().text;
}

INSTANTIATE_TEST_SUITE_P(Modes, DataModuleTest, testing::Values(Mode::StandAlone, Mode::ClientServer),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::StandAlone ? "StandAlone" : "ClientServer";
                         });

TEST(DataModule, DatabaseNamesAndDataListNumbers) {
    // Stand-alone mode joins folder and file. Client/server mode puts the host and a colon in
    // front, and a trailing slash on the folder is not doubled.
    EXPECT_EQ(TDM::DatabaseName(kStandAlone, "srv", "/data/sys", "ACCDEF.FDB"), "/data/sys/ACCDEF.FDB");
    EXPECT_EQ(TDM::DatabaseName(kClientServer, "srv", "/data/sys/", "ACCDEF.FDB"), "srv:/data/sys/ACCDEF.FDB");
    EXPECT_EQ(TDM::DatabaseName(kClientServer, "127.0.0.1", "/d", "F.FDB"), "127.0.0.1:/d/F.FDB");

    // The environment is reset and no database is set up; DataListNumbers gets only the folder
    // paths below.
    Env() = TStartupEnv();
    CreateDataModule();
    struct Case {
        const char* folder;
        int rec, child;
    };
    // These cases cover DATA in either case, the CB_DATA form, blanks around the folder name, a
    // folder with no DATA level and an empty path.
    const Case cases[] = {
        {"/srv/x/DATA/123/4", 123, 4},
        {"/srv/x/data/123", 123, 0},
        {"/srv/x/CB_DATA/7/x", 7, 0},
        {"/srv/x/ DATA /12", 12, 0},
        {"/srv/x/other/123", 0, 0},
        {"/srv/x/data/DATA/0042", 42, 0},  // the data system folder named "data" itself
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        // Both outputs start at -1, so each case shows that the function wrote them, zeros
        // included.
        int rec = -1, child = -1;
        DM().DataListNumbers(c.folder, rec, child);
        EXPECT_EQ(rec, c.rec) << c.folder;
        EXPECT_EQ(child, c.child) << c.folder;
    }
    DestroyDataModule();
}

}  // namespace
}  // namespace zr::dataset
