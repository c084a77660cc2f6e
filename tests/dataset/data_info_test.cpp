/*
 * Tests the data-set information layer. TDataInfomation keeps a status file in each data folder,
 * with a DATASTS status section and a DATAINFO description section, and it also reads data-set
 * databases and a server's data list. TSeihinVersionList names product versions, and
 * TGamenKeyValue stores per-operator screen values. Each test runs on a temporary data root
 * through DataInfoEnv, which resets the shared start-up environment and points the registry at a
 * file inside that root. Database tests build real database files with MakeDatabase, check them
 * with Rows, and capture user messages to assert silence or warnings.
 */
#include "dataset/data_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "db/firebird.h"
#include "dataset/data_module.h"
#include "dataset/gamen_key_value.h"
#include "startup/seihin_version.h"
#include "startup/startup_env.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::dataset {

using core::Date;
using startup::Env;
using startup::TSeihinVersionList;
using startup::TStartupEnv;
using startup::kStandAlone;

namespace {

namespace fs = std::filesystem;
using platform::MsgType;
using platform::Sjis;

// 10000 * 10000 + 12 = 100000012. The same value comes back as the expected holder OPCODE and as
// the OPCODE column written into rights, licence and screen-value rows.
constexpr int kLogonCode = 10000 * 10000 + 12;  // group 10000, operator 12
constexpr const char* kDbUser = "SYSDBA";

// Binary mode keeps the CRLF line ends and Shift-JIS bytes of a status file intact for
// byte-for-byte comparison. A file that cannot be opened yields an empty string.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any existing file with the raw bytes. It is used to plant hand-made status files and a
// database file that is not a database. The temporary stream flushes and closes at the end of the
// statement.
void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A stand-alone operator's start-up environment on a temporary data root with
// its own registry file; restored to a fresh one afterwards.
class DataInfoEnv : public testing::Test {
protected:
    void SetUp() override {
        env_.Set("ZR_REGISTRY", (dir_ / "registry.ini").string());
        // The whole shared environment is replaced so that values set by an earlier test, such as
        // CurrentDataDir or JobLevel, do not carry over.
        Env() = TStartupEnv();
        TStartupEnv& e = Env();
        e.AppInfo.DataFile = "ACCDAT.FDB";
        // The system-database fixtures below create a file with this same name under SysDir.
        e.AppInfo.DataDefFile = "ACCDEF.FDB";
        // In the version tests, only registry sections under this application key whose names
        // follow ZaimuRegKey, in any letter case, add products to the list.
        e.AppInfo.AppRegKey = "SOFTWARE\\Tavelo";
        e.AppInfo.ZaimuRegKey = "TaveloZaimu";
        e.ConnectMode = kStandAlone;
        e.DbUser = kDbUser;
        e.DbPassword = "";
        e.SysDir = (dir_ / "sys").string();
        e.LogDir = dir_ / "log";
        // The status setters record LogonCode as OPCODE, and TGamenKeyValue takes it as its
        // default OperatorCode. Its group part, 10000, picks the operator name in the server-list
        // test. OperatorName is what the setters record as OPERATOR.
        e.LogonCode = kLogonCode;
        e.OperatorCode = 12;
        e.OperatorName = Sjis("鈴木一郎");
        fs::create_directories(e.SysDir);
        fs::create_directories(e.LogDir);
    }
    // Reset again so that state set by a test does not reach later suites that read the same
    // shared environment.
    void TearDown() override { Env() = TStartupEnv(); }

    // A data folder below the data root, created.
    std::string Folder(const std::string& name) {
        // Paths sit under the temporary root, so every test gets its own data folders.
        const fs::path p = dir_ / name;
        fs::create_directories(p);
        return p.string();
    }

    test::TempDir dir_;
    test::ScopedEnv env_;
    // Tests read the recorded entries by type and text, and clear them between cases when a count
    // must cover a single call.
    test::MessageRecorder messages_;
};

// Sets most fields to non-default values, so a read that drops or swaps a field fails the
// whole-record comparisons. OPCODE and SHARE_OPCODE are non-zero so that holder keys are written.
TDataInfomationRec FullRecord() {
    TDataInfomationRec r;
    r.STATUS = kDataInUse;
    r.OPCODE = kLogonCode;
    r.OPERATOR = Sjis("鈴木一郎");
    r.SHARE_STATUS = kShareTaken;
    r.SHARE_OPCODE = 10005;
    r.SHARE_OPERATOR = Sjis("佐藤ソ表");  // trail bytes 0x5C must survive
    r.UPDATE_LOCK = 1;
    r.DATALISTNAME = Sjis("山田商店　令和６年");
    r.CODE = "0012";
    r.DATAKBN = 2;
    r.CODEKBN = 4;
    r.SHOUGOU = Sjis("山田商店");
    r.KANA = Sjis("ﾔﾏﾀﾞｼｮｳﾃﾝ");
    r.NENDO = 6;
    r.KISHU = "2024/01/01";
    r.KIMATU = "2024/12/31";
    r.TANTO = 7;
    r.SITEN = 1;
    r.SITENCNT = 3;
    r.BUMON = 1;
    r.BUMONCNT = 4;
    r.SIWAKE = 1200;
    r.TOTALSIWAKE = 1234;
    // The three version numbers are stored together as one key, VERSION1=9.1.2, and VER_TEXT is
    // stored as VERSION2.
    r.MAJOR = 9;
    r.MINOR1 = 1;
    r.MINOR2 = 2;
    r.VER_TEXT = Sjis("17版");
    r.GASSANKBN = 2;
    r.USEMYNUMBER = 1;
    return r;
}

// ---------------------------------------------------------------- status file

using DataInfoStatusFile = DataInfoEnv;

// WriteIniFile also leaves the written record in info.Rec. ReadIniFile must overwrite every field
// of its target, including the STATUS of 99 planted to expose a partial read.
TEST_F(DataInfoStatusFile, WrittenRecordReadsBackWhole) {
    const std::string folder = Folder("DATA/0001");
    TDataInfomation info;
    const TDataInfomationRec rec = FullRecord();
    ASSERT_TRUE(info.WriteIniFile(folder, "", rec));
    EXPECT_EQ(info.Rec, rec);

    TDataInfomationRec back;
    back.STATUS = 99;
    ASSERT_TRUE(info.ReadIniFile("", folder, back));
    EXPECT_EQ(back, rec);
    EXPECT_TRUE(fs::exists(fs::path(folder) / "ACCDAT.ini"));
}

// Pins the exact bytes: CRLF line ends, DATASTS before DATAINFO, and a fixed key order. OPCODE and
// OPERATOR are left out because OPCODE is 0, even though OPERATOR is not empty. The HOLDER keys
// are absent as well, since FullRecord sets none of them.
TEST_F(DataInfoStatusFile, KeysInTheirOrderAndHoldersOnlyWhenSet) {
    const std::string folder = Folder("DATA/0002");
    TDataInfomation info;
    TDataInfomationRec rec = FullRecord();
    rec.OPCODE = 0;
    ASSERT_TRUE(info.WriteIniFile(folder, "", rec));
    // STATUS=2 and SHARE_STATUS=2 are the stored values of kDataInUse and kShareTaken.
    EXPECT_EQ(ReadBytes(TDataInfomation::StatusFile(folder)),
              "[DATASTS]\r\nSTATUS=2\r\nSHARE_STATUS=2\r\nSHARE_OPCODE=10005\r\nSHARE_OPERATOR=" +
                  rec.SHARE_OPERATOR +
                  "\r\nUPDATE_LOCK=1\r\n"
                  "[DATAINFO]\r\nDATALISTNAME=" +
                  rec.DATALISTNAME + "\r\nCODE=0012\r\nDATAKBN=2\r\nCODEKBN=4\r\nSHOUGOU=" + rec.SHOUGOU +
                  "\r\nKANA=" + rec.KANA +
                  "\r\nNENDO=6\r\nKISHU=2024/01/01\r\nKIMATU=2024/12/31\r\nTANTO=7\r\nSITEN=1\r\nSITENCNT=3\r\n"
                  "BUMON=1\r\nBUMONCNT=4\r\nSIWAKE=1200\r\nTOTALSIWAKE=1234\r\nVERSION1=9.1.2\r\nVERSION2=" +
                  rec.VER_TEXT + "\r\nGASSANKBN=2\r\nUSEMYNUMBER=1\r\n");

    // One section rewrites only that section; an old holder disappears with it.
    rec.STATUS = kDataFree;
    rec.SHARE_OPCODE = 0;
    rec.SHOUGOU = "changed";
    // The section is named in lower case and still selects DATASTS. SHOUGOU was changed in rec,
    // but DATAINFO must keep the value from the first write. SHARE_OPERATOR drops out because
    // SHARE_OPCODE is now 0.
    ASSERT_TRUE(info.WriteIniFile(folder, "datasts", rec));
    platform::IniFile ini(TDataInfomation::StatusFile(folder));
    EXPECT_EQ(ini.ReadSection("DATASTS"), (std::vector<std::string>{"STATUS", "SHARE_STATUS", "UPDATE_LOCK"}));
    EXPECT_EQ(ini.ReadString("DATAINFO", "SHOUGOU"), FullRecord().SHOUGOU);
}

// A read starts from a fresh record rather than merging into the one passed in, so all the
// FullRecord values are discarded. An absent key or a non-numeric value, such as NENDO=abc, reads
// as the default. OPERATOR is taken even though no OPCODE key exists.
TEST_F(DataInfoStatusFile, MissingKeysTakeTheirDefaults) {
    const std::string folder = Folder("DATA/0003");
    WriteBytes(TDataInfomation::StatusFile(folder),
               "[DATASTS]\r\nOPERATOR=x\r\n[DATAINFO]\r\nDATALISTNAME=\r\nSHOUGOU=" + Sjis("山田商店") +
                   "\r\nNENDO=abc\r\n");
    TDataInfomation info;
    TDataInfomationRec rec = FullRecord();
    ASSERT_TRUE(info.ReadIniFile("", folder, rec));
    TDataInfomationRec expected;
    expected.OPERATOR = "x";
    expected.SHOUGOU = Sjis("山田商店");
    expected.DATALISTNAME = expected.SHOUGOU;  // an empty list name takes the trade name
    EXPECT_EQ(rec, expected);
    // The defaults are pinned by name: a fresh record is free and its share is not taken.
    EXPECT_EQ(rec.STATUS, kDataFree);
    EXPECT_EQ(rec.SHARE_STATUS, kShareNotTaken);
}

// VERSION1 splits at points into up to three numbers, and missing parts become 0. A part that is
// not a number also becomes 0 without shifting the others, as "x.2.3" and "4..5" show.
TEST_F(DataInfoStatusFile, Version1SplitsAtPoints) {
    const std::string folder = Folder("DATA/0004");
    const struct {
        const char* text;
        int major, minor1, minor2;
    } cases[] = {
        {"9.1.2", 9, 1, 2}, {"10.0", 10, 0, 0}, {"7", 7, 0, 0}, {"", 0, 0, 0}, {"x.2.3", 0, 2, 3}, {"4..5", 4, 0, 5},
    };
    TDataInfomation info;
    for (const auto& c : cases) {
        // Each case overwrites the same file. A file with only a DATAINFO section is enough for
        // ReadIniFile to succeed.
        WriteBytes(TDataInfomation::StatusFile(folder), std::string("[DATAINFO]\r\nVERSION1=") + c.text + "\r\n");
        TDataInfomationRec rec;
        ASSERT_TRUE(info.ReadIniFile("", folder, rec));
        EXPECT_EQ(std::vector<int>({rec.MAJOR, rec.MINOR1, rec.MINOR2}),
                  std::vector<int>({c.major, c.minor1, c.minor2}))
            << c.text;
    }
}

TEST_F(DataInfoStatusFile, FolderWithoutDataOrServerPlaceWritesNothing) {
    TDataInfomation info;
    TDataInfomationRec rec = FullRecord();
    // Empty folder: nothing to read, a fresh record.
    EXPECT_TRUE(info.ReadIniFile("", "", rec));
    EXPECT_EQ(rec, TDataInfomationRec());
    // A folder with neither database nor status file.
    const std::string empty = Folder("DATA/0005");
    // False here means the folder holds no data set. An empty folder path, by contrast, succeeds.
    EXPECT_FALSE(info.ReadIniFile("", empty, rec));

    // Server-registered data sets keep no status file ...
    for (int kind : {1, 2}) {
        info.PlaceKind = kind;
        EXPECT_TRUE(info.WriteIniFile(empty, "", FullRecord()));
        EXPECT_TRUE(info.SetDataStatus(empty, kDataInUse));
        EXPECT_FALSE(fs::exists(TDataInfomation::StatusFile(empty))) << kind;
    }
    // ... other place kinds do.
    info.PlaceKind = 3;
    EXPECT_TRUE(info.WriteIniFile(empty, "", FullRecord()));
    EXPECT_TRUE(fs::exists(TDataInfomation::StatusFile(empty)));
}

// Run for both the data flag and the share flag. Setting a status records the logon code and
// operator name. Setting kDataFree removes the holder keys instead of writing empty values, and
// the DATAINFO section is never touched.
TEST_F(DataInfoStatusFile, StatusFlagsRecordAndClearTheHolder) {
    const std::string folder = Folder("DATA/0006");
    TDataInfomation info;
    TDataInfomationRec rec = FullRecord();
    // Both holders are zeroed first, so any holder key seen later can only have come from the
    // setters.
    rec.OPCODE = rec.SHARE_OPCODE = 0;
    ASSERT_TRUE(info.WriteIniFile(folder, "", rec));
    // Opened once, before the loop, and expected to see each later write.
    const platform::IniFile ini(TDataInfomation::StatusFile(folder));

    const struct {
        bool share;
        const char *statusKey, *opcodeKey, *operatorKey;
    } flags[] = {{false, "STATUS", "OPCODE", "OPERATOR"}, {true, "SHARE_STATUS", "SHARE_OPCODE", "SHARE_OPERATOR"}};
    for (const auto& f : flags) {
        auto set = [&](int status) {
            return f.share ? info.SetShareStatus(folder, status) : info.SetDataStatus(folder, status);
        };
        ASSERT_TRUE(set(kDataDamaged));
        // kDataDamaged is stored as 10 and kDataFree as 1.
        EXPECT_EQ(ini.ReadString("DATASTS", f.statusKey), "10");
        EXPECT_EQ(ini.ReadString("DATASTS", f.opcodeKey), std::to_string(kLogonCode));
        EXPECT_EQ(ini.ReadString("DATASTS", f.operatorKey), Sjis("鈴木一郎"));
        ASSERT_TRUE(set(kDataFree));
        EXPECT_EQ(ini.ReadString("DATASTS", f.statusKey), "1");
        EXPECT_EQ(ini.ReadString("DATASTS", f.opcodeKey, "gone"), "gone");
        EXPECT_EQ(ini.ReadString("DATASTS", f.operatorKey, "gone"), "gone");
    }
    // The information section is not touched.
    EXPECT_EQ(ini.ReadString("DATAINFO", "SHOUGOU"), rec.SHOUGOU);
    // A folder that is gone (a deleted shared area) is not written.
    EXPECT_FALSE(info.SetDataStatus((dir_ / "gone").string(), 7));
    // The setter must not create the missing folder.
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

// The in-use mark names the process that set it (computer, id, start
// time); the mark's end takes the process away with it, and no other
// status names one.
TEST_F(DataInfoStatusFile, TheInUseMarkNamesItsProcess) {
    // ReadStatusFile reads the holder's host, id and start time back as written.
    // SetDataStatus(kDataInUse) stamps the calling process from platform::OwnProcess and HostName.
    // Each other status removes all three keys.
    const std::string folder = Folder("DATA/0016");
    TDataInfomation info;
    TDataInfomationRec rec = FullRecord();
    rec.HOLDER_HOST = "keiri-pc2";
    rec.HOLDER_PID = 4242;
    rec.HOLDER_START = 123456789012ULL;
    ASSERT_TRUE(info.WriteIniFile(folder, "", rec));
    TDataInfomationRec back;
    ASSERT_TRUE(info.ReadStatusFile(folder, back));
    EXPECT_EQ(back, rec);

    const platform::IniFile ini(TDataInfomation::StatusFile(folder));
    const platform::TProcessStamp own = platform::OwnProcess();
    ASSERT_TRUE(info.SetDataStatus(folder, kDataInUse));
    EXPECT_EQ(ini.ReadString("DATASTS", "HOLDER_HOST"), platform::HostName());
    EXPECT_EQ(ini.ReadString("DATASTS", "HOLDER_PID"), std::to_string(own.Pid));
    EXPECT_EQ(ini.ReadString("DATASTS", "HOLDER_START"), std::to_string(own.Start));
    for (int status : {kDataDamaged, kDataFree}) {
        ASSERT_TRUE(info.SetDataStatus(folder, status));
        for (const char* key : {"HOLDER_HOST", "HOLDER_PID", "HOLDER_START"})
            EXPECT_EQ(ini.ReadString("DATASTS", key, "gone"), "gone") << status << key;
    }
    // ReadStatusFile returns false for a folder that has no status file.
    EXPECT_FALSE(info.ReadStatusFile(Folder("DATA/0017"), back));
}

// SyncShareStatus returns true only when it writes a change. Asking for the status already stored
// returns false and leaves the file as it is. A change records or clears the share holder the same
// way the share setter does.
TEST_F(DataInfoStatusFile, SyncShareStatusChangesOnlyWhatDiffers) {
    const std::string folder = Folder("DATA/0007");
    TDataInfomation info;
    TDataInfomationRec rec;
    ASSERT_TRUE(info.WriteIniFile(folder, "", rec));
    const platform::IniFile ini(TDataInfomation::StatusFile(folder));

    EXPECT_FALSE(info.SyncShareStatus(folder, kShareNotTaken));
    EXPECT_TRUE(info.SyncShareStatus(folder, kShareTaken));
    EXPECT_EQ(ini.ReadString("DATASTS", "SHARE_STATUS"), "2");
    EXPECT_EQ(ini.ReadString("DATASTS", "SHARE_OPCODE"), std::to_string(kLogonCode));
    EXPECT_FALSE(info.SyncShareStatus(folder, kShareTaken));
    EXPECT_TRUE(info.SyncShareStatus(folder, kShareNotTaken));
    EXPECT_EQ(ini.ReadString("DATASTS", "SHARE_STATUS"), "1");
    // An empty read means the key was removed.
    EXPECT_EQ(ini.ReadString("DATASTS", "SHARE_OPCODE"), "");
    // Nothing to read, nothing to change.
    EXPECT_FALSE(info.SyncShareStatus(Folder("DATA/0008"), kShareTaken));
    EXPECT_FALSE(fs::exists(TDataInfomation::StatusFile((dir_ / "DATA/0008").string())));
}

// ------------------------------------------------------------ version names

using SeihinVersion = DataInfoEnv;

// The list holds fixed generations 1.0.0 to 9.0.0, named 09版 to 17版, plus registry products, and
// Load(false) orders them ascending. Of the five sections only TAVELOZAIMU10 is added, named by
// its Type. TaveloZaimu09 repeats 9.0.0, which keeps its built-in name. OtherProduct and the
// section under another parent key do not match, and TaveloZaimuBeta is not listed either.
TEST_F(SeihinVersion, BuiltInGenerationsAndRegisteredProducts) {
    WriteBytes(dir_ / "registry.ini",
               Sjis("[SOFTWARE\\Tavelo\\TaveloZaimu09]\r\nVersion=9.0.0\r\nType=重複\r\n"
                    "[SOFTWARE\\Tavelo\\TAVELOZAIMU10]\r\nVersion=10.2.1\r\nType=18版\r\n"
                    "[SOFTWARE\\Tavelo\\OtherProduct]\r\nVersion=11.0.0\r\nType=他社\r\n"
                    "[SOFTWARE\\Tavelo\\TaveloZaimuBeta]\r\nVersion=beta\r\nType=試験\r\n"
                    "[SOFTWARE\\Elsewhere\\TaveloZaimu12]\r\nVersion=12.0.0\r\nType=外\r\n"));
    TSeihinVersionList list;
    list.Load(false);
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) texts.push_back(list.VersionText(i) + " " + list.NameOf(i));
    const std::vector<std::string> expected = {
        "1.0.0 " + Sjis("09版"), "2.0.0 " + Sjis("10版"), "3.0.0 " + Sjis("11版"), "4.0.0 " + Sjis("12版"),
        "5.0.0 " + Sjis("13版"), "6.0.0 " + Sjis("14版"), "7.0.0 " + Sjis("15版"), "8.0.0 " + Sjis("16版"),
        "9.0.0 " + Sjis("17版"), "10.2.1 " + Sjis("18版"),
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(list.Names().size(), expected.size());

    list.PrependText = Sjis("すべて");
    // Load(true) puts PrependText first with an empty version, then lists the rest newest first:
    // 10.2.1 at index 1 and 1.0.0 last. NameOf past the end returns an empty string.
    list.Load(true);
    ASSERT_EQ(list.Count(), int(expected.size()) + 1);
    EXPECT_EQ(list.NameOf(0), Sjis("すべて"));
    EXPECT_EQ(list.VersionText(0), "");
    EXPECT_EQ(list.VersionText(1), "10.2.1");
    EXPECT_EQ(list.VersionText(list.Count() - 1), "1.0.0");
    EXPECT_EQ(list.Names().front(), Sjis("すべて"));
    EXPECT_EQ(list.NameOf(list.Count()), "");
}

// VersionName finds the list entry whose major and first minor match; for example 10.2 finds the
// registered 10.2.1. Otherwise it falls back to "major.minor" text, as for 9.1 and 12.0. 0.5 maps
// to the evaluation name while 0.0 falls back.
TEST_F(SeihinVersion, VersionNames) {
    WriteBytes(dir_ / "registry.ini",
               Sjis("[SOFTWARE\\Tavelo\\TaveloZaimu10]\r\nVersion=10.2.1\r\nType=18版\r\n"));
    TDataInfomation info;
    const struct {
        int major, minor;
        std::string name;
    } cases[] = {
        {0, 5, Sjis("評価版")}, {3, 0, Sjis("11版")},  {1, 0, Sjis("09版")}, {9, 0, Sjis("17版")},
        {10, 2, Sjis("18版")},  {9, 1, "9.1"},          {0, 0, "0.0"},        {12, 0, "12.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(info.VersionName(c.major, c.minor), c.name) << c.major << "." << c.minor;
}

// ------------------------------------------------------------ databases

// A database file made with the embedded engine: each statement runs in a
// transaction of its own, with its parameters.
struct Sql {
    std::string text;
    // Parameters are bound by name. The held type, integer, string or Date, picks the Set overload
    // through std::visit.
    std::map<std::string, std::variant<std::int64_t, std::string, Date>> params;
};

// Creates a new database with the SJIS_0208 character set, the SYSDBA user and an empty password.
// One transaction is started and committed for each statement, so a table created earlier is
// committed before later inserts use it.
void MakeDatabase(const fs::path& file, const std::vector<Sql>& statements) {
    db::Attachment att;
    att.Create({file.string(), kDbUser, "", "SJIS_0208"});
    {
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        for (const Sql& s : statements) {
            tr.Start();
            db::Statement st(tr, s.text);
            for (const auto& [name, value] : s.params) std::visit([&](const auto& v) { st.Set(name, v); }, value);
            st.Execute();
            tr.Commit();
        }
    }
    // The transaction's block has ended by now, so the transaction is gone before the attachment
    // closes.
    att.Disconnect();
}

// Reads every row on its own attachment, in fetch order, with each field converted by AsString,
// then disconnects.
std::vector<std::vector<std::string>> Rows(const fs::path& file, const std::string& sql) {
    db::Attachment att;
    att.Connect({file.string(), kDbUser, "", "SJIS_0208"});
    std::vector<std::vector<std::string>> rows;
    {
        db::Transaction tr(att, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement st(tr, sql);
        while (st.Fetch()) {
            rows.emplace_back();
            for (int i = 0; i < st.FieldCount(); ++i) rows.back().push_back(st.AsString(i));
        }
        st.Close();
        tr.Commit();
    }
    att.Disconnect();
    return rows;
}

// The data-set tables the information record reads, with one data set.
std::vector<Sql> DataSetSql(bool withVersionTable = true) {
    // Three SISETUMST rows and four BUMONMST rows each include a blank code. The two ACCREG rows
    // carry the values read into GASSANKBN (合算データ区分) and USEMYNUMBER (＃USE). Without ACCVERSION,
    // the information read fails, and one test relies on that.
    std::vector<Sql> s = {
        {"CREATE TABLE ACCDEF1(REC INTEGER, ENTTEXT VARCHAR(60), DATATYPE INTEGER, CODETYPE INTEGER, "
         "SCODE1 VARCHAR(20), SKANA VARCHAR(40), SHOUGOU VARCHAR(40), TANTOU INTEGER, NENDO INTEGER, KISHU DATE, "
         "KIMATU DATE, SITEN INTEGER, BUMON INTEGER, DATALOCK INTEGER)",
         {}},
        {"CREATE TABLE SISETUMST(SCODE CHAR(4), SIWAKECOUNT INTEGER)", {}},
        {"CREATE TABLE BUMONMST(BCODE CHAR(4))", {}},
        {"CREATE TABLE SIWAKE(DELFLG INTEGER, TAISHAKU INTEGER, KCODE VARCHAR(10))", {}},
        {"CREATE TABLE ACCREG(AGROUP VARCHAR(40), ACODE VARCHAR(40), ATYPE VARCHAR(10), ATEXT VARCHAR(255))", {}},
        {"CREATE TABLE OPDEFSISETU(OPCODE INTEGER, SCODE CHAR(4))", {}},
        {"CREATE TABLE OPLICENSE(OPCODE INTEGER)", {}},
        {"INSERT INTO ACCDEF1 VALUES(1, :ENTTEXT, 2, 4, '0012', :SKANA, :SHOUGOU, 7, 6, :KISHU, :KIMATU, 1, 1, 3)",
         {{"ENTTEXT", Sjis("山田農園　令和６年")},
          {"SKANA", Sjis("ﾔﾏﾀﾞﾉｳｴﾝ")},
          {"SHOUGOU", Sjis("山田農園")},
          {"KISHU", Date(2024, 1, 1)},
          {"KIMATU", Date(2024, 12, 31)}}},
        {"INSERT INTO SISETUMST VALUES(' ', 5)", {}},
        {"INSERT INTO SISETUMST VALUES('0001', 10)", {}},
        {"INSERT INTO SISETUMST VALUES('0002', 20)", {}},
        {"INSERT INTO BUMONMST VALUES('')", {}},
        {"INSERT INTO BUMONMST VALUES('01')", {}},
        {"INSERT INTO BUMONMST VALUES('02')", {}},
        {"INSERT INTO BUMONMST VALUES('03')", {}},
        {"INSERT INTO SIWAKE VALUES(1, 1, '100')", {}},
        {"INSERT INTO SIWAKE VALUES(2, 1, '100')", {}},
        {"INSERT INTO SIWAKE VALUES(2, 2, '100')", {}},
        {"INSERT INTO SIWAKE VALUES(0, 1, '100')", {}},
        {"INSERT INTO ACCREG VALUES(:G, :C, :T, '2')",
         {{"G", Sjis("基本設定")}, {"C", Sjis("合算データ区分")}, {"T", Sjis("整数")}}},
        {"INSERT INTO ACCREG VALUES(:G, :C, :T, '1')",
         {{"G", Sjis("基本設定")}, {"C", Sjis("＃USE")}, {"T", Sjis("整数")}}},
    };
    if (withVersionTable) {
        s.push_back({"CREATE TABLE ACCVERSION(REC INTEGER, MAJOR INTEGER, MINOR1 INTEGER, MINOR2 INTEGER)", {}});
        // The REC 2 row is inserted first. The expected 4.0.2 shows that the read does not simply
        // take the first row inserted.
        s.push_back({"INSERT INTO ACCVERSION VALUES(2, 9, 0, 0)", {}});
        s.push_back({"INSERT INTO ACCVERSION VALUES(1, 4, 0, 2)", {}});
    }
    return s;
}

// What the data set of DataSetSql gives.
TDataInfomationRec DataSetRecord() {
    TDataInfomationRec r;
    // Status fields stay at their defaults. VER_TEXT 12版 is the built-in name of version 4.0.
    r.DATALISTNAME = Sjis("山田農園　令和６年");
    r.CODE = "0012";
    r.DATAKBN = 2;
    r.CODEKBN = 4;
    r.SHOUGOU = Sjis("山田農園");
    r.KANA = Sjis("ﾔﾏﾀﾞﾉｳｴﾝ");
    r.NENDO = 6;
    // DATE columns come back as yyyy/mm/dd text.
    r.KISHU = "2024/01/01";
    r.KIMATU = "2024/12/31";
    r.TANTO = 7;
    r.SITEN = 1;
    r.SITENCNT = 2;  // the blank code is the data set itself, not a facility
    r.BUMON = 1;
    // Four BUMONMST rows minus the blank code give 3.
    r.BUMONCNT = 3;
    // The sum 5 + 10 + 20 of SISETUMST.SIWAKECOUNT.
    r.SIWAKE = 35;
    r.TOTALSIWAKE = 37;  // with the two changed or deleted entries (one row each)
    // Taken from ACCDEF1.DATALOCK.
    r.UPDATE_LOCK = 3;
    r.MAJOR = 4;
    r.MINOR1 = 0;
    r.MINOR2 = 2;
    r.VER_TEXT = Sjis("12版");
    r.GASSANKBN = 2;
    r.USEMYNUMBER = 1;
    return r;
}

class DataInfoDatabase : public DataInfoEnv {
protected:
    // The data module is created after the environment is set and destroyed before it is reset, in
    // mirrored order.
    void SetUp() override {
        DataInfoEnv::SetUp();
        CreateDataModule();
    }
    void TearDown() override {
        DestroyDataModule();
        DataInfoEnv::TearDown();
    }
    // A data folder with a data-set database.
    std::string DataSet(const std::string& name, bool withVersionTable = true) {
        const std::string folder = Folder(name);
        // DatabaseFile(folder) is the data-set database's path inside that folder.
        MakeDatabase(TDataInfomation::DatabaseFile(folder), DataSetSql(withVersionTable));
        return folder;
    }
};

// GetDataInfoRec reads the data set named by Env().CurrentDataDir and replaces the whole record
// passed in. When the data database is not connected, it connects for the call and disconnects
// afterwards. When the caller is connected and has a transaction running, both stay as they were.
TEST_F(DataInfoDatabase, GetDataInfoRecReadsTheConnectedDataSet) {
    const std::string folder = DataSet("DATA/0010");
    Env().CurrentDataDir = folder;
    TDataInfomation info;
    TDataInfomationRec rec = FullRecord();
    // Not connected: the current data set is connected for the call only.
    ASSERT_TRUE(info.GetDataInfoRec(rec));
    EXPECT_EQ(rec, DataSetRecord());
    EXPECT_FALSE(DM().IBDatabaseDAT.Connected());

    // Connected with a transaction of the caller's: it stays open.
    ASSERT_TRUE(DM().fnAccDatConnected({}, folder, false));
    DM().IBTransactionDAT.Start();
    TDataInfomationRec again;
    ASSERT_TRUE(info.GetDataInfoRec(again));
    EXPECT_EQ(again, DataSetRecord());
    EXPECT_TRUE(DM().IBTransactionDAT.InTransaction());
    EXPECT_TRUE(DM().IBDatabaseDAT.Connected());
    DM().IBTransactionDAT.Commit();
    DM().AccDatDisConnected(folder, false, false);
    EXPECT_TRUE(messages_.entries.empty());
}

// Without ACCVERSION the failure reaches the caller as db::FbError rather than as a message. The
// connection opened for the call is still closed.
TEST_F(DataInfoDatabase, GetDataInfoRecPassesOnAStatementTheSchemaCannotRun) {
    const std::string folder = DataSet("DATA/0011", false);
    Env().CurrentDataDir = folder;
    TDataInfomation info;
    TDataInfomationRec rec;
    try {
        info.GetDataInfoRec(rec);
        ADD_FAILURE() << "no error";
    } catch (const db::FbError& e) {
        EXPECT_TRUE(e.Has(335544569));
    }
    EXPECT_FALSE(DM().IBDatabaseDAT.Connected());
    EXPECT_TRUE(messages_.entries.empty());
}

// ReadStatus on a folder with a database but no status file builds the file through a connection
// round trip and returns the data set's record. A file that is not a database gives
// kDataCannotOpen and reports the failed connection.
TEST_F(DataInfoDatabase, MissingStatusFileIsWrittenByAConnectionRoundTrip) {
    const std::string folder = DataSet("DATA/0012");
    TDataInfomation info;
    TDataInfomationRec rec;
    ASSERT_TRUE(info.ReadStatus(folder, rec));
    ASSERT_TRUE(fs::exists(TDataInfomation::StatusFile(folder)));
    EXPECT_EQ(rec, DataSetRecord());  // free again after the round trip
    EXPECT_FALSE(DM().IBDatabaseDAT.Connected());

    // A database that cannot be opened reads as status 0.
    const std::string broken = Folder("DATA/0013");
    WriteBytes(TDataInfomation::DatabaseFile(broken), "not a database");
    ASSERT_TRUE(info.ReadStatus(broken, rec));
    EXPECT_EQ(rec.STATUS, kDataCannotOpen);
    EXPECT_FALSE(messages_.entries.empty());  // the failed connection was reported
}

// RefreshIniFile rewrites the named section from the database. "DATAINFO" keeps the status
// section, and "DATASTS" resets it to free with the share not taken. An empty name rewrites both
// sections.
TEST_F(DataInfoDatabase, RefreshIniFileRewritesFromTheDataSet) {
    const std::string folder = DataSet("DATA/0014");
    TDataInfomation info;
    TDataInfomationRec stale = FullRecord();
    ASSERT_TRUE(info.WriteIniFile(folder, "", stale));

    ASSERT_TRUE(info.RefreshIniFile(folder, "DATAINFO"));
    TDataInfomationRec rec;
    ASSERT_TRUE(info.ReadStatus(folder, rec));
    TDataInfomationRec expected = DataSetRecord();
    // The status section is left as it was.
    expected.STATUS = stale.STATUS;
    expected.OPCODE = stale.OPCODE;
    expected.OPERATOR = stale.OPERATOR;
    expected.SHARE_STATUS = stale.SHARE_STATUS;
    expected.SHARE_OPCODE = stale.SHARE_OPCODE;
    expected.SHARE_OPERATOR = stale.SHARE_OPERATOR;
    expected.UPDATE_LOCK = stale.UPDATE_LOCK;
    EXPECT_EQ(rec, expected);

    ASSERT_TRUE(info.RefreshIniFile(folder, "DATASTS"));
    ASSERT_TRUE(info.ReadStatus(folder, rec));
    EXPECT_EQ(rec.STATUS, kDataFree);
    EXPECT_EQ(rec.OPCODE, 0);
    EXPECT_EQ(rec.SHARE_STATUS, kShareNotTaken);
    EXPECT_EQ(rec.UPDATE_LOCK, 0);

    // Both sections through the connection round trip.
    ASSERT_TRUE(info.WriteIniFile(folder, "", stale));
    ASSERT_TRUE(info.RefreshIniFile(folder, ""));
    ASSERT_TRUE(info.ReadStatus(folder, rec));
    EXPECT_EQ(rec, DataSetRecord());
    EXPECT_TRUE(messages_.entries.empty());
}

// UpdateDataInfomation writes DATALISTNAME to ACCDEF1.ENTTEXT and UPDATE_LOCK to DATALOCK, and
// leaves the data database disconnected.
TEST_F(DataInfoDatabase, UpdateDataInfomationStoresNameAndLock) {
    const std::string folder = DataSet("DATA/0015");
    const fs::path file = TDataInfomation::DatabaseFile(folder);
    TDataInfomation info;
    TDataInfomationRec rec;
    // 39 bytes, then a double-byte character across byte 40: cut there and trimmed.
    rec.DATALISTNAME = std::string(39, 'A') + Sjis("山") + "tail";
    rec.UPDATE_LOCK = 9;
    ASSERT_TRUE(info.UpdateDataInfomation("", folder, rec));
    EXPECT_EQ(Rows(file, "SELECT ENTTEXT, DATALOCK FROM ACCDEF1"),
              (std::vector<std::vector<std::string>>{{std::string(39, 'A'), "9"}}));

    // A blank name keeps the stored one.
    rec.DATALISTNAME = Sjis("　 ");
    // The blank name mixes a full-width and a half-width space. DATALOCK still takes the new 0
    // while the name is kept.
    rec.UPDATE_LOCK = 0;
    ASSERT_TRUE(info.UpdateDataInfomation("", folder, rec));
    EXPECT_EQ(Rows(file, "SELECT ENTTEXT, DATALOCK FROM ACCDEF1"),
              (std::vector<std::vector<std::string>>{{std::string(39, 'A'), "0"}}));
    EXPECT_FALSE(DM().IBDatabaseDAT.Connected());
    EXPECT_TRUE(messages_.entries.empty());
}

// IsUseData refuses unless the operator holds an OPDEFSISETU row under its own logon code for each
// non-blank SISETUMST code (0001 and 0002) and has an OPLICENSE row. A JobLevel of 9 passes with
// neither. A refusal gives exactly one Warning starting with the permission text, and an approval
// gives none.
TEST_F(DataInfoDatabase, IsUseDataNeedsARightForEveryFacility) {
    const struct {
        const char* name;
        std::vector<std::string> rights;  // facilities of OPDEFSISETU for the operator
        bool licensed;
        int jobLevel;
        bool expected;
    } cases[] = {
        {"every facility", {"0001", "0002"}, true, 0, true},
        {"one of two", {"0001"}, true, 0, false},
        {"rights of another kind only", {"0009"}, true, 0, false},
        {"no licence", {"0001", "0002"}, false, 0, false},
        {"administrator", {}, false, 9, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Sql> extra = DataSetSql();
        for (const std::string& s : c.rights)
            extra.push_back({"INSERT INTO OPDEFSISETU VALUES(:OPCODE, :SCODE)",
                             {{"OPCODE", std::int64_t(kLogonCode)}, {"SCODE", s}}});
        // Another operator's rights never count.
        extra.push_back({"INSERT INTO OPDEFSISETU VALUES(99, '0002')", {}});
        if (c.licensed)
            extra.push_back({"INSERT INTO OPLICENSE VALUES(:OPCODE)", {{"OPCODE", std::int64_t(kLogonCode)}}});
        // Folders DATA/100, DATA/101 and so on give each case a new database.
        const std::string folder = Folder("DATA/" + std::to_string(100 + n++));
        MakeDatabase(TDataInfomation::DatabaseFile(folder), extra);
        Env().JobLevel = c.jobLevel;
        // Cleared so that each case's message count covers only its own call.
        messages_.entries.clear();

        TDataInfomation info;
        EXPECT_EQ(info.IsUseData(folder), c.expected);
        if (c.expected) {
            EXPECT_TRUE(messages_.entries.empty());
        } else {
            ASSERT_EQ(messages_.entries.size(), 1u);
            EXPECT_EQ(messages_.entries[0].type, MsgType::Warning);
            EXPECT_EQ(messages_.entries[0].text.rfind("このデータを扱う権限がありません。", 0), 0u);
        }
        EXPECT_FALSE(DM().IBDatabaseDAT.Connected());
    }
    // No folder, or no database in it: nothing to refuse.
    Env().JobLevel = 0;
    TDataInfomation info;
    EXPECT_TRUE(info.IsUseData(""));
    EXPECT_TRUE(info.IsUseData(Folder("DATA/0199")));
}

// System database with the data list of a server and its operators.
class DataInfoServerList : public DataInfoDatabase {
protected:
    void SetUp() override {
        DataInfoDatabase::SetUp();
        const std::string listColumns =
            "(GROUPID INTEGER, REC INTEGER, PASNAME VARCHAR(255), ENTTEXT VARCHAR(60), SHOUGOU VARCHAR(40), "
            "DATACODE VARCHAR(20), DATATYPE INTEGER, CODETYPE INTEGER, NENDO INTEGER, KISHU DATE, KIMATU DATE, "
            "DATALOCK INTEGER, TANTOU INTEGER, UPDATE_LOCK INTEGER, VER_TEXT VARCHAR(20))";
        MakeDatabase(fs::path(Env().SysDir) / "ACCDEF.FDB",
                     {
                         {"CREATE TABLE DATALIST" + listColumns, {}},
                         {"CREATE TABLE DATALIST_EX" + listColumns, {}},
                         {"CREATE TABLE OPERATOR(GROUPID INTEGER, OPCODE INTEGER, OPNAME VARCHAR(40))", {}},
                         {"INSERT INTO OPERATOR VALUES(10000, 5, :N)", {{"N", Sjis("佐藤花子")}}},
                         {"INSERT INTO OPERATOR VALUES(20000, 5, 'other group')", {}},
                     });
    }
    // Connects the system database through the data module and leaves it connected. DATALOCK holds
    // the locking operator's code, and the other columns are fixed: REC 1, DATACODE 0012, DATATYPE
    // 2, CODETYPE 1, NENDO 6, TANTOU 7, UPDATE_LOCK 1.
    void AddListRow(const std::string& table, int groupId, const std::string& pasname, int lock) {
        ASSERT_TRUE(DM().fnAccDefConnected());
        db::Transaction& tr = DM().IBTransactionDEF;
        tr.Start();
        db::Statement st(tr, "INSERT INTO " + table +
                                 " VALUES(:G, 1, :P, :E, :S, '0012', 2, 1, 6, :K1, :K2, :L, 7, 1, :V)");
        st.Set("G", groupId).Set("P", pasname).Set("E", Sjis("佐藤商店")).Set("S", Sjis("佐藤商店㈱"));
        st.Set("K1", Date(2024, 4, 1)).Set("K2", Date(2025, 3, 31)).Set("L", lock).Set("V", Sjis("17版"));
        st.Execute();
        tr.Commit();
    }
};

// With PlaceKind 1, the status comes from DATALIST rather than from a file. The folder matches
// PASNAME in any letter case. DATALOCK 5 becomes a locked status held by OPCODE 5 + 10000 * 10000
// = 100000005, and the operator name is that of group 10000.
TEST_F(DataInfoServerList, LockedDataSetIsReadFromTheDataList) {
    const std::string folder = "/srv/tavelo/Data/0003";
    AddListRow("DATALIST", 10000, "/SRV/TAVELO/DATA/0003", 5);
    AddListRow("DATALIST", 20000, "/SRV/TAVELO/DATA/0003", 5);
    // Disconnected so that the read must open the system database itself.
    DM().AccDefDisconnect();

    TDataInfomation info;
    info.PlaceKind = 1;
    TDataInfomationRec rec;
    ASSERT_TRUE(info.ReadIniFile("", folder, rec));
    TDataInfomationRec expected;
    expected.STATUS = kDataLocked;
    expected.OPCODE = 5 + 10000 * 10000;
    expected.OPERATOR = Sjis("佐藤花子");
    expected.DATALISTNAME = Sjis("佐藤商店");
    expected.SHOUGOU = Sjis("佐藤商店㈱");
    expected.CODE = "0012";
    expected.DATAKBN = 2;
    expected.CODEKBN = 1;
    expected.NENDO = 6;
    expected.KISHU = "2024/04/01";
    expected.KIMATU = "2025/03/31";
    expected.TANTO = 7;
    expected.UPDATE_LOCK = 1;
    expected.VER_TEXT = Sjis("17版");
    EXPECT_EQ(rec, expected);
    // The system database opened for the call is closed again.
    EXPECT_FALSE(DM().IBDatabaseDEF.Connected());

    // A folder outside a "DATA" folder belongs to an additional data place.
    ASSERT_TRUE(DM().fnAccDefConnected());
    // Only group 10000's row is added here, under the additional-place table.
    AddListRow("DATALIST_EX", 10000, "/SRV/OTHER/0004", 5);
    ASSERT_TRUE(info.ReadIniFile("", "/srv/other/0004", rec));
    EXPECT_EQ(rec.STATUS, kDataLocked);
    EXPECT_EQ(rec.OPERATOR, Sjis("佐藤花子"));
    EXPECT_TRUE(DM().IBDatabaseDEF.Connected());  // the caller's connection stays
    EXPECT_TRUE(messages_.entries.empty());
}

// ------------------------------------------------------------ screen values

using GamenKeyValue = DataInfoEnv;

// KeyOf prefixes "020-" and upper-cases ASCII letters, but leaves trail bytes as they are. It
// trims trailing spaces, keeps leading ones, and fits the result to 40 bytes, which leaves 36
// after the prefix. 35 'a' plus ツ would fill bytes 40 and 41, so ツ goes. 34 'a' plus ツ ends at
// byte 40 and stays.
TEST_F(GamenKeyValue, KeyIsPrefixedUpperCasedAndFittedTo40Bytes) {
    TGamenKeyValue store;
    // The default operator is the logon code.
    EXPECT_EQ(store.OperatorCode, kLogonCode);
    const struct {
        std::string screenKey, key;
    } cases[] = {
        {"frmMain.txtCode", "020-FRMMAIN.TXTCODE"},
        {"  padded  ", "020-  PADDED"},
        // A trail byte that looks like a letter stays as it is ("ツ" is 83 63).
        {Sjis("ツ") + "x", "020-" + Sjis("ツ") + "X"},
        {std::string(50, 'k'), "020-" + std::string(36, 'K')},
        // A double-byte character across byte 40 is dropped, not cut.
        {std::string(35, 'a') + Sjis("ツ"), "020-" + std::string(35, 'A')},
        {std::string(34, 'a') + Sjis("ツ"), "020-" + std::string(34, 'A') + Sjis("ツ")},
    };
    for (const auto& c : cases) EXPECT_EQ(store.KeyOf(c.screenKey), c.key) << c.screenKey;
}

class GamenKeyValueDatabase : public DataInfoDatabase {
protected:
    // Creates ACCDEF.FDB with or without STYLECOLOR, then leaves it connected through the data
    // module.
    void MakeSystemDatabase(bool withTable) {
        std::vector<Sql> sql;
        if (withTable)
            sql.push_back({"CREATE TABLE STYLECOLOR(OPCODE INTEGER, STYLENAME VARCHAR(40), LINECOLOR1 INTEGER, "
                           "LINECOLOR2 INTEGER, LINECOLOR3 INTEGER, LINECOLOR4 INTEGER, LINECOLOR5 INTEGER, "
                           "NETCOLOR1 INTEGER, NETCOLOR2 INTEGER, SSTR BLOB SUB_TYPE 1)",
                           {}});
        else
            sql.push_back({"CREATE TABLE OTHER(X INTEGER)", {}});
        MakeDatabase(fs::path(Env().SysDir) / "ACCDEF.FDB", sql);
        ASSERT_TRUE(DM().fnAccDefConnected());
    }
    // The module's connection is closed for the direct read and reopened afterwards, so the store
    // keeps working. Rows are ordered by OPCODE and then STYLENAME to fix their order.
    std::vector<std::vector<std::string>> StoredRows() {
        DM().AccDefDisconnect();
        auto rows = Rows(fs::path(Env().SysDir) / "ACCDEF.FDB",
                         "SELECT OPCODE, STYLENAME, LINECOLOR1, LINECOLOR5, NETCOLOR1, NETCOLOR2, SSTR "
                         "FROM STYLECOLOR ORDER BY OPCODE, STYLENAME");
        EXPECT_TRUE(DM().fnAccDefConnected());
        return rows;
    }
};

// HozonValue saves under KeyOf(key) and FukugenValue reads it back, so letter case in the key does
// not matter. The value is trimmed of full-width spaces at both ends, and a second save with the
// same key replaces the row. FukugenValue also leaves the value in Value and the key in StyleName.
TEST_F(GamenKeyValueDatabase, SavedValueIsRestoredPerOperatorAndKey) {
    MakeSystemDatabase(true);
    TGamenKeyValue store;
    EXPECT_EQ(store.FukugenValue("dlgA.path"), "");

    const std::string value = Sjis("　C:/出力/申告.xml　");
    ASSERT_TRUE(store.HozonValue("dlgA.path", value));
    ASSERT_TRUE(store.HozonValue("dlgA.other", "first"));
    ASSERT_TRUE(store.HozonValue("dlgA.other", "second"));  // updates its row
    EXPECT_EQ(store.FukugenValue("DLGA.PATH"), Sjis("C:/出力/申告.xml"));
    EXPECT_EQ(store.Value, Sjis("C:/出力/申告.xml"));
    EXPECT_EQ(store.StyleName, "020-DLGA.PATH");

    TGamenKeyValue other;
    other.OperatorCode = 10099;
    EXPECT_EQ(other.FukugenValue("dlgA.path"), "");
    // No operator or no key: nothing is read or written.
    other.OperatorCode = 0;
    EXPECT_TRUE(other.HozonValue("dlgA.path", "x"));
    other.OperatorCode = 10099;
    EXPECT_TRUE(other.HozonValue("", "x"));

    // A long value is cut to 1024 bytes without splitting a character.
    ASSERT_TRUE(store.HozonValue("dlgB", std::string(1023, 'v') + Sjis("値") + "tail"));
    // 1023 'v' plus the two bytes of 値 would end at byte 1025, so 値 and the tail are dropped,
    // leaving 1023 bytes.
    EXPECT_EQ(store.FukugenValue("dlgB"), std::string(1023, 'v'));

    // k is "100000012". Only three rows exist, so the calls with operator 0 and with an empty key
    // wrote nothing even though they returned true. The colour columns are stored as -1.
    const std::string k = std::to_string(kLogonCode);
    EXPECT_EQ(StoredRows(), (std::vector<std::vector<std::string>>{
                                {k, "020-DLGA.OTHER", "-1", "-1", "-1", "-1", "second"},
                                {k, "020-DLGA.PATH", "-1", "-1", "-1", "-1", Sjis("C:/出力/申告.xml")},
                                {k, "020-DLGB", "-1", "-1", "-1", "-1", std::string(1023, 'v')},
                            }));
    // No save or restore leaves the system transaction open.
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
    EXPECT_TRUE(messages_.entries.empty());
}

// Without STYLECOLOR, FukugenValue returns an empty string and reports an Error-type message.
// HozonValue returns false and reports its own message. Neither call leaves its transaction open.
TEST_F(GamenKeyValueDatabase, DatabaseFailureIsReported) {
    MakeSystemDatabase(false);
    TGamenKeyValue store;
    EXPECT_EQ(store.FukugenValue("dlgA"), "");
    EXPECT_FALSE(store.HozonValue("dlgA", "x"));
    ASSERT_EQ(messages_.entries.size(), 2u);
    EXPECT_EQ(messages_.entries[0].type, MsgType::Error);
    EXPECT_EQ(messages_.entries[0].text.rfind("前回の画面値の取得に失敗しました。", 0), 0u);
    EXPECT_EQ(messages_.entries[1].text.rfind("画面値の保存に失敗しました。", 0), 0u);
    EXPECT_FALSE(DM().IBTransactionDEF.InTransaction());
}

}  // namespace
}  // namespace zr::dataset
