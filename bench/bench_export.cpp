// Benchmark of the blue-return export on one large general-business data set
// (individual, code type 1): the whole export as the headless program runs
// it, in this process, and the SQL of the export alone (the same statements,
// executed and fetched without the program's processing).
//
// The data set is generated once as a data-set description and built with
// refdb::BuildDataRoot; the data root is kept in the data folder and reused
// while its manifest matches the generator's parameters.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/firebird.h"
#include "dataset/data_module.h"
#include "startup/startup_env.h"
#include "export/syotokuzei_data_export.h"
#include "platform/xml_save_doc.h"
#include "platform/codec.h"
#include "platform/messages.h"
#include "refdb/builder.h"
#include "refdb/resources.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using zr::platform::Sjis;

// Shape of the generated data set. Bump kGeneratorVersion when the generator
// changes so that a cached data root is rebuilt.
constexpr int kGeneratorVersion = 1;
constexpr int kAccounts = 449;  // the whole account part of the trial-balance table
constexpr int kAssets = 300;
constexpr int kDefaultLines = 200000;

struct Options {
    fs::path DataDir = ZR_BENCH_DATA_DIR;
    int Lines = kDefaultLines;
    int Reps = 5;
    bool Rebuild = false;
};

[[noreturn]] void Usage(const std::string& why) {
    std::cerr << why << "\n"
              << "usage: bench_export [--data DIR] [--lines N] [--reps N] [--rebuild]\n"
                 "  --data DIR   cached data root (default " ZR_BENCH_DATA_DIR ")\n"
                 "  --lines N    journal lines (SIWAKE rows, two per entry; default 200000)\n"
                 "  --reps N     timed repetitions after one warm-up (default 5)\n"
                 "  --rebuild    build the data root again even when the cache matches\n";
    std::exit(2);
}

Options ParseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--data") o.DataDir = value();
        else if (a == "--lines") o.Lines = std::stoi(value());
        else if (a == "--reps") o.Reps = std::stoi(value());
        else if (a == "--rebuild") o.Rebuild = true;
        else Usage("unknown argument " + a);
    }
    if (o.Lines < 2 || o.Lines % 2 != 0) Usage("--lines must be even and positive");
    if (o.Reps < 1) Usage("--reps must be at least 1");
    o.DataDir = fs::absolute(o.DataDir);
    return o;
}

// A deterministic generator, so that every build of the data set is the same.
class Lcg {
public:
    std::uint64_t Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 33;
    }
    int Below(int n) { return int(Next() % std::uint64_t(n)); }

private:
    std::uint64_t state_ = 20240101;
};

std::string Pad(int n, int width) {
    std::string s = std::to_string(n);
    return std::string(std::size_t(std::max(0, width - int(s.size()))), '0') + s;
}

// The demo general-business data set, grown to the benchmark's size: the
// accounts fill the trial-balance table, the journal holds `lines` rows, the
// assets cycle over the demo's depreciation methods and the breakdown tables
// get more rows.
json LargeDescription(int lines) {
    json d;
    for (const json& x : zr::refdb::DemoDatasetDescriptions()) {
        if (x.value("record", 0) == 1) d = x;
    }
    if (d.is_null()) throw std::runtime_error("demo data set 1 not found");
    d["basic"]["ENTTEXT"] = "ベンチマーク商店（一般・大量）";
    d["basic"]["SHOUGOU"] = "ベンチマーク商店";
    d["basic"]["SCODE1"] = "B001";
    d.erase("monthly");

    // Accounts: the demo's, then extra deposits, payables, revenue and
    // expense accounts up to the table's capacity. Profit-and-loss accounts
    // stay below the individual chart's limit of master records.
    json& accounts = d["accounts"];
    const int extra = kAccounts - int(accounts.size());
    if (extra < 0) throw std::runtime_error("demo has more accounts than the benchmark wants");
    const int expenses = std::min(50, extra), revenues = std::min(5, extra - expenses);
    const int rest = extra - expenses - revenues, assets = rest * 6 / 10, liabilities = rest - assets;
    auto add = [&](const std::string& code, const char* group, int line, const std::string& name, int side) {
        accounts.push_back({{"code", code}, {"group", group}, {"line", line}, {"name", name}, {"side", side},
                            {"tbGroup", group}});
    };
    for (int i = 1; i <= assets; ++i) add("1" + Pad(i, 4), "1100", 2 + i % 4, "預金口座" + Pad(i, 3), 1);
    for (int i = 1; i <= liabilities; ++i) add("2" + Pad(i, 4), "2100", 1 + i % 3, "取引先未払" + Pad(i, 3), 3);
    for (int i = 1; i <= revenues; ++i) add("4" + Pad(i, 4), "4100", 3, "雑収入" + Pad(i, 2), 3);
    for (int i = 1; i <= expenses; ++i) {
        add("6" + Pad(i, 4), "6100", 20 + i % 4, "諸経費" + Pad(i, 3), 1);
        accounts.back()["taxCode"] = 511;
    }

    // Journal: the demo's single entries, then generated entries over every
    // account and every month until the line count is reached.
    std::vector<std::string> codes;
    for (const json& a : accounts) codes.push_back(a["code"].get<std::string>());
    json& journal = d["journal"];
    const int entries = lines / 2 - int(journal.size());
    if (entries < 0) throw std::runtime_error("--lines is smaller than the demo journal");
    static const char* memos[] = {"売上計上", "仕入計上", "経費支払", "預金振替", "売掛金回収", "買掛金支払"};
    Lcg rng;
    const int n = int(codes.size());
    for (int i = 0; i < entries; ++i) {
        const int month = 1 + i % 12, day = 1 + (i / 12) % 28;
        const int debit = i % n;
        int credit = (debit + 1 + rng.Below(n - 1)) % n;
        json e = {{"date", "2024-" + Pad(month, 2) + "-" + Pad(day, 2)},
                  {"debit", codes[std::size_t(debit)]},
                  {"credit", codes[std::size_t(credit)]},
                  {"amount", 100 * (10 + rng.Below(5000))},
                  {"memo", memos[i % 6]}};
        journal.push_back(std::move(e));
    }

    // Assets: the demo's assets (one per depreciation method and more) as
    // templates, with their amounts varied.
    const json templates = d["assets"];
    json& out = d["assets"] = json::array();
    for (int i = 0; i < kAssets; ++i) {
        json a = templates[std::size_t(i) % templates.size()];
        const int factor = 1 + i % 5;
        a["MEISYOU"] = a["MEISYOU"].get<std::string>() + " " + Pad(i + 1, 3);
        for (const char* k : {"SYUTOKIN", "KISYUMISYOUKIN", "SYOUKINKEI"}) {
            if (a.contains(k)) a[k] = a[k].get<std::int64_t>() * factor;
        }
        out.push_back(std::move(a));
    }

    // Breakdown tables: more rows than the statement prints.
    json& t = d["tables"];
    for (int i = 4; i <= 20; ++i)
        t["AO_KYUUYO"].push_back({{"NUMBER", i}, {"SENJYU", 0}, {"SIMEI", "従業員 " + Pad(i, 2)}, {"NENREI", 20 + i},
                                  {"TUKISUU", 12}, {"KYUUYO", 2000000 + 10000 * i}, {"SHOUYO", 0}, {"GENSEN", 40000}});
    for (int i = 2; i <= 20; ++i) {
        t["AO_RISI"].push_back({{"SIHARAISAKI1", "東京都大田区"}, {"SIHARAISAKI2", "金融機関 " + Pad(i, 2)},
                                {"KIMATU", 1000000 * i}, {"RISI", 10000 * i}, {"KEIHI", 10000 * i}});
        t["AO_TIDAI"].push_back({{"SIHARAISAKI1", "東京都大田区"}, {"SIHARAISAKI2", "不動産 " + Pad(i, 2)},
                                 {"BUKKEN1", "倉庫 " + Pad(i, 2)}, {"BUKKEN2", "大田区"}, {"KENRI", 0}, {"KOUSIN", 0},
                                 {"TINRYOU", 120000 * i}, {"KEIHI", 120000 * i}});
        t["AO_HOUSHU"].push_back({{"SIHARAISAKI1", "東京都千代田区"}, {"SIHARAISAKI2", "事務所 " + Pad(i, 2)},
                                  {"HOUSHU", 50000 * i}, {"KEIHI", 50000 * i}, {"GENSEN", 5105 * i}});
        t["AO_NOTE"].push_back({{"NOTE", "特記事項 " + Pad(i, 2)}});
    }
    return d;
}

// What the cache holds: the generator's parameters and the paths found.
struct Manifest {
    std::map<std::string, std::string> values;
    static fs::path File(const fs::path& dir) { return dir / "manifest.txt"; }
    static Manifest Read(const fs::path& dir) {
        Manifest m;
        std::ifstream in(File(dir));
        std::string line;
        while (std::getline(in, line)) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) m.values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return m;
    }
    void Write(const fs::path& dir) const {
        std::ofstream out(File(dir), std::ios::trunc);
        for (const auto& [k, v] : values) out << k << '=' << v << '\n';
    }
    std::string Key() const {
        auto get = [&](const char* k) {
            auto it = values.find(k);
            return it == values.end() ? std::string() : it->second;
        };
        return get("generator") + "/" + get("lines") + "/" + get("accounts") + "/" + get("assets");
    }
};

struct DataSet {
    fs::path SysDir, Folder, Database;
    int Lines = 0;
    double BuildSeconds = -1;  // < 0: taken from the cache
    double GenerateSeconds = -1;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

DataSet PrepareData(const Options& o) {
    Manifest want;
    want.values = {{"generator", std::to_string(kGeneratorVersion)},
                   {"lines", std::to_string(o.Lines)},
                   {"accounts", std::to_string(kAccounts)},
                   {"assets", std::to_string(kAssets)}};
    Manifest have = Manifest::Read(o.DataDir);
    DataSet ds;
    if (!o.Rebuild && have.Key() == want.Key() && fs::exists(have.values["database"])) {
        ds.SysDir = have.values["sysdir"];
        ds.Folder = have.values["folder"];
        ds.Database = have.values["database"];
        ds.Lines = std::stoi(have.values["built_lines"]);
        std::cerr << "using the cached data root in " << o.DataDir.string() << " (built in "
                  << have.values["build_seconds"] << " s)\n";
        return ds;
    }
    std::cerr << "building the data root in " << o.DataDir.string() << " ...\n";
    fs::remove_all(o.DataDir);
    fs::create_directories(o.DataDir / "appdata");
    const auto t0 = Clock::now();
    json system = zr::refdb::DemoSystemDescription();
    json dataset = LargeDescription(o.Lines);
    const auto t1 = Clock::now();
    zr::refdb::BuiltRoot root = zr::refdb::BuildDataRoot(o.DataDir / "appdata", system, {dataset});
    const auto t2 = Clock::now();
    // The registry the accounting system installs (Shift_JIS, CRLF).
    std::string reg = zr::refdb::EmbeddedText("registry.ini.in"), crlf;
    for (char c : reg) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::ofstream(o.DataDir / "registry.ini", std::ios::binary) << Sjis(crlf);

    const zr::refdb::BuiltDataset& b = root.Datasets.at(0);
    ds.SysDir = root.SysDir;
    ds.Folder = b.Folder;
    ds.Database = b.Database;
    ds.Lines = b.Lines;
    ds.GenerateSeconds = Seconds(t1 - t0);
    ds.BuildSeconds = Seconds(t2 - t1);
    Manifest m = want;
    m.values["sysdir"] = ds.SysDir.string();
    m.values["folder"] = ds.Folder.string();
    m.values["database"] = ds.Database.string();
    m.values["built_lines"] = std::to_string(b.Lines);
    m.values["build_seconds"] = std::to_string(ds.BuildSeconds);
    m.values["database_bytes"] = std::to_string(fs::file_size(ds.Database));
    m.Write(o.DataDir);
    return ds;
}

// Counts what the export shows; a benchmark run that shows an error does not
// count.
class CountingSink : public zr::platform::MessageSink {
public:
    CountingSink() { previous_ = zr::platform::SetMessageSink(this); }
    ~CountingSink() override { zr::platform::SetMessageSink(previous_); }
    zr::platform::MsgResult Show(zr::platform::MsgType type, const std::string& text, zr::platform::MsgButtons,
                                 const std::string&) override {
        ++shown;
        std::cerr << "message (" << int(type) << "): " << text << "\n";
        return zr::platform::MsgResult::Ok;
    }
    int shown = 0;

private:
    zr::platform::MessageSink* previous_ = nullptr;
};

// The start-up environment as the export program has it after log-on, on
// the benchmark's data root.
void SetUpEnvironment(const Options& o, const DataSet& ds) {
    setenv("ZR_REGISTRY", (o.DataDir / "registry.ini").c_str(), 1);
    setenv("ZR_COMMON_APPDATA", (o.DataDir / "appdata").c_str(), 1);
    zr::startup::TStartupEnv& e = zr::startup::Env();
    e = zr::startup::TStartupEnv();
    e.AppInfo.AppRegKey = "SOFTWARE\\Tavelo";
    e.AppInfo.ZaimuRegKey = "TaveloZaimu";
    e.AppInfo.HomeDir = "TaveloZaimu";
    e.AppInfo.DataDefFile = "ACCDEF.FDB";
    e.AppInfo.DataFile = "ACCDAT.FDB";
    e.DbUser = "TAVELO";
    e.DbPassword = "tavelo";
    e.SysDir = ds.SysDir.string();
    e.LogDir = o.DataDir / "log";
    fs::create_directories(e.LogDir);
    e.PcName = "bench-pc";
    e.GroupId = 10000;
    zr::dataset::CreateDataModule();
}

// The descriptor as the export program fills it from the data set's basic
// settings, with the breakdown tables included.
void FillDescriptor(zr::exporter::TComDataExport& d, const std::string& folder, const fs::path& file) {
    const zr::dataset::TAccInfo& a = zr::dataset::DM().AccInfo;
    d.DataDir = folder;
    d.KomonsakiName = a.Shougou;
    d.FiscalYear = a.Nendo;
    d.PeriodStart = a.Kishu;
    d.PeriodEnd = a.Kimatu;
    d.ClosingDay = a.Sime;
    d.FirstPeriod = a.FirstCell;
    d.LastPeriod = a.LastCell;
    d.FinalPeriod = a.LastCell;
    d.TaxTreatment = a.TaxDefUh == 1 ? 1 : 0;
    d.SimplifiedTax = a.TaxKanni;
    d.TaxBusinessKind = a.TaxJigyou;
    d.TaxCalcMethod = 0;
    d.DataType = a.DataType;
    d.CodeType = a.CodeType;
    d.SyotokuSyurui = 1;
    d.IncludeBreakdowns = true;
    d.ExportFile = file;
}

// One export: the three sections and the file, as the finish step writes them.
double TimeExport(const std::string& folder, const fs::path& file) {
    const auto t0 = Clock::now();
    {
        zr::exporter::TSyotokuzeiDataExport d(0, file);
        FillDescriptor(d, folder, file);
        zr::platform::TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        d.SetSystemNode(doc);
        d.SetBasicNode(doc);
        d.SetDataNode(doc);
        doc.SaveToFile(file);
    }
    return Seconds(Clock::now() - t0);
}

// Runs a query to its end; returns the rows fetched.
std::int64_t Drain(zr::db::Statement& q) {
    std::int64_t n = 0;
    while (q.Fetch()) ++n;
    q.Close();
    return n;
}

struct SqlTimes {
    double TrialBalance = 0, Assets = 0, Other = 0, Total = 0;
    std::int64_t Rows = 0;
};

// The statements the export runs against the data set, in its order, with
// the parameters the statement store uses; fetched to the end, nothing done
// with the rows. The basic settings (ACCDEF1) are not among them: the data
// module reads them once when the data set is connected, before either
// figure is timed, and the export takes them from its record.
SqlTimes TimeSql(zr::db::Attachment& att, int taxMode, zr::core::Date kishu, zr::core::Date kimatu) {
    using zr::db::Statement;
    SqlTimes t;
    auto timed = [&](double& slot, const std::function<void()>& work) {
        const auto t0 = Clock::now();
        work();
        slot += Seconds(Clock::now() - t0);
    };
    auto run = [&](zr::db::Transaction& tr, const char* sql) {
        Statement q(tr, sql);
        t.Rows += Drain(q);
    };
    const auto start = Clock::now();
    {
        // The trial balance reads in a snapshot of its own.
        zr::db::Transaction snap(att, zr::db::Transaction::Kind::Concurrency);
        timed(t.Other, [&] {
            snap.Start();
            run(snap, "SELECT * FROM ACCTOTALNAME ORDER BY KGROUP ");
        });
        timed(t.TrialBalance, [&] {
            Statement q(snap, "SELECT * FROM SP_SISANHYO_KESSAN( :TAX , :ZENTAX ) ");
            q.Set("TAX", taxMode).Set("ZENTAX", -1);
            t.Rows += Drain(q);
        });
        timed(t.Other, [&] { snap.Commit(); });
    }
    zr::db::Transaction tr(att, zr::db::Transaction::Kind::ReadCommitted);
    timed(t.Other, [&] {
        tr.Start();
        run(tr,
            "SELECT REC,TEGAKI,ZEIRISI_ADD1,ZEIRISI_ADD2,ZEIRISI_SIMEI1,ZEIRISI_SIMEI2,ZEIRISI_TEL,"
            "GYOUSHUKUBUN,KURIIRE1,KURIIRE2,KURIIRE3,KURIIRE4,KURIIRE5,HASUU,"
            "KOUJOKUBUN,KOUJO6,KOUJO7,KOUJO8,KOUJO9,FUSAIRISI,HIZUKE,KISHU,KIMATU,YOUSI,COLOR,WAKU"
            " FROM AO_SINKOKU ORDER BY REC");
        Statement q(tr,
                    "SELECT REC,NUMBER,SENJYU,SIMEI,TUZUKIGARA,NENREI,TUKISUU,KYUUYO,SHOUYO,GOUKEI,GENSEN "
                    "FROM AO_KYUUYO WHERE SENJYU=:SENJYU ORDER BY NUMBER");
        q.Set("SENJYU", 0);
        t.Rows += Drain(q);
        q.Set("SENJYU", 1);
        t.Rows += Drain(q);
    });
    timed(t.Assets, [&] {
        run(tr, "SELECT COUNT(REC) AS RECCNT FROM KS_SISAN WHERE GSHOUHOU<>5");
        {
            Statement q(tr,
                        "SELECT COUNT(REC) AS RECCNT FROM KS_SISAN WHERE (GSHOUHOU=5) "
                        "AND (SYUTODATE>=:KIKAN1 AND SYUTODATE<=:KIKAN2)");
            q.Set("KIKAN1", kishu).Set("KIKAN2", kimatu);
            t.Rows += Drain(q);
        }
        // The calculator's settings: the two elections.
        {
            Statement q(tr, "SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ");
            for (const char* code : {"250%定率法で償却する経過措置", "200%定率法で償却する経過措置"}) {
                q.Set("AGROUP", Sjis("減価償却設定")).Set("ACODE", Sjis(code));
                t.Rows += Drain(q);
            }
        }
        Statement one(tr,
                      "SELECT REC,SCODE,KANRI,KCODE,HCODE,BCODE,MEISYOU,SURYO,JYOKYO,GSKAHI,GSHOUHOU,GSSISANZEI,\n"
                      "SYUTODATE,SYUTOSWK,SIHAKCODE,SIHAHCODE,KOUNYUTAXCODE,KOUNYUKIN,KOUNYUTAX,KOUNYUTAXCALCU,"
                      "ISINPKOUNYUTAX,SYUTOKIN,ISINPSYUTOKIN,\n"
                      "KISYUMISYOUKIN,KISOKIN,ISINPKISOKIN,TAIYOUYY,SYOURITU,ISINPSYOURITU,\n"
                      "JYOBAI,GENSYODATE,GENSYOSWK,SYUNYUKCODE,SYUNYUHCODE,BAIKYAKUTAXCODE,BAIKYAKUKIN,BAIKYAKUTAX,"
                      "BAIKYAKUTAXCALCU,ISINPBAIKYAKUTAX,\n"
                      "SYOUKIKANSTR,SYOUKIKANEND,ISINPSYOUKIKAN,FUTUSYOUKIN,ISINPFUTUSYOUKIN,WARISYOUKIN,SYOUKINKEI,"
                      "MATUMISYOUKIN,TEKIYO,TRANSKBN,ZANKAHOSYOUGAKU,JIGYOUWARIAI_NEW AS JIGYOUWARIAI,\n"
                      "KAITEISYUTOKUKAGAKU,KAITEISYUTOKUKAGAKU_INPUT,ISINPKAITEISYUTOKUKAGAKU,TEIRITU250,TEIRITU200,"
                      "TAIYONENSU200,SYUTOKUKAGAKUCHOSEI\n"
                      "FROM KS_SISAN\n"
                      "WHERE REC=:REC");
        Statement list(tr, "SELECT REC,MEISYOU,SURYO,SYOUKINKEI,TEKIYO FROM KS_SISAN ORDER BY KANRI,REC");
        while (list.Fetch()) {
            ++t.Rows;
            one.Set("REC", list.AsInt("REC"));
            t.Rows += Drain(one);
        }
    });
    timed(t.Other, [&] {
        run(tr, "SELECT REC,SIHARAISAKI1,SIHARAISAKI2,KIMATU,RISI,KEIHI FROM AO_RISI ORDER BY REC");
        run(tr,
            "SELECT REC,SIHARAISAKI1,SIHARAISAKI2,BUKKEN1,BUKKEN2,KENRI,KOUSIN,TINRYOU,KEIHI FROM AO_TIDAI "
            "ORDER BY REC");
        run(tr, "SELECT REC,SIHARAISAKI1,SIHARAISAKI2,HOUSHU,KEIHI,GENSEN FROM AO_HOUSHU ORDER BY REC");
        run(tr, "SELECT REC,NOTE FROM AO_NOTE ORDER BY REC");
        run(tr,
            "SELECT REC,KGROUP,SUBREC,KNAME1,KNAMELOCK,AO_KISHUZAN,AO_KIMATUZAN FROM EXTERKS "
            "ORDER BY KGROUP,SUBREC");
        tr.Commit();
    });
    t.Total = Seconds(Clock::now() - start);
    return t;
}

struct Stat {
    double Min = 0, Median = 0, Max = 0;
};

Stat Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    Stat s;
    s.Min = v.front();
    s.Max = v.back();
    const std::size_t n = v.size();
    s.Median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

std::string Ms(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", seconds * 1000);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseArgs(argc, argv);
    try {
        fs::create_directories(o.DataDir);
        const DataSet ds = PrepareData(o);
        CountingSink messages;
        SetUpEnvironment(o, ds);
        zr::dataset::TDM& dm = zr::dataset::DM();
        const std::string folder = ds.Folder.string();
        zr::startup::Env().CurrentDataDir = folder;
        if (!dm.fnAccDefConnected() || !dm.fnAccDatConnected({}, folder, true) || !dm.fnGetAccInfo())
            throw std::runtime_error("cannot connect the benchmark data set");
        const zr::dataset::TAccInfo info = dm.AccInfo;
        const int taxMode = info.TaxDefUh == 1 ? 1 : 0;

        // The SQL alone runs on an attachment of its own, so that it shares
        // nothing with the data module but the database file.
        zr::db::Attachment att;
        att.Connect({ds.Database.string(), "TAVELO", "tavelo", "SJIS_0208"});

        const fs::path file = o.DataDir / "export.xml";
        std::vector<double> exportTimes, sqlTotal, sqlTb, sqlAssets, sqlOther;
        std::int64_t rows = 0;
        // Interleaved, one warm-up of each first, so that drift of a shared
        // machine hits both figures alike.
        for (int r = 0; r <= o.Reps; ++r) {
            const int before = messages.shown;
            const double e = TimeExport(folder, file);
            if (messages.shown != before) throw std::runtime_error("the export showed a message; see above");
            const SqlTimes s = TimeSql(att, taxMode, info.Kishu, info.Kimatu);
            rows = s.Rows;
            if (r == 0) continue;
            exportTimes.push_back(e);
            sqlTotal.push_back(s.Total);
            sqlTb.push_back(s.TrialBalance);
            sqlAssets.push_back(s.Assets);
            sqlOther.push_back(s.Other);
        }
        att.Disconnect();
        dm.AccDatDisConnected(folder, true, false);
        dm.AccDefDisconnect();
        zr::dataset::DestroyDataModule();

        std::ostringstream table;
        table << "## bench_export\n\n"
              << "data set: individual, code type 1, " << kAccounts << " accounts, " << ds.Lines
              << " journal lines, " << kAssets << " assets; " << fs::file_size(ds.Database) / (1024 * 1024)
              << " MiB database\n";
        if (ds.BuildSeconds >= 0)
            table << "data root built now: description generated in " << Ms(ds.GenerateSeconds)
                  << " ms, BuildDataRoot " << Ms(ds.BuildSeconds) << " ms\n";
        else
            table << "data root taken from the cache (" << o.DataDir.string() << ")\n";
        table << "export file: " << fs::file_size(file) << " bytes; SQL rows fetched per run: " << rows << "\n"
              << "repetitions: " << o.Reps << " after one warm-up; export in-process\n\n"
              << "| measure | min ms | median ms | max ms |\n|---|---:|---:|---:|\n";
        auto row = [&](const char* name, const std::vector<double>& v) {
            const Stat s = Summarise(v);
            table << "| " << name << " | " << Ms(s.Min) << " | " << Ms(s.Median) << " | " << Ms(s.Max) << " |\n";
        };
        row("export (SetSystemNode..SaveToFile)", exportTimes);
        row("SQL alone, all statements", sqlTotal);
        row("  SP_SISANHYO_KESSAN", sqlTb);
        row("  assets (counts, list, one per asset)", sqlAssets);
        row("  other (settings, breakdowns, items)", sqlOther);
        std::cout << table.str() << std::flush;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "bench_export: " << e.what() << "\n";
        return 1;
    }
}
