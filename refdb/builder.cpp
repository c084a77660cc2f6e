/*
 * Builds a data root for the accounting system from JSON descriptions: a settings file, a system
 * database holding operators, eras, office settings and data-list slots, and one database per
 * described data set, including copies placed in extra data places. The schema comes from embedded
 * SQL scripts, run once into a scratch template that every data set database copies.
 * DatasetBuilder checks one description and writes its rows in one transaction, with Metadata and
 * RowWriter turning JSON objects into typed inserts checked against each table's real columns.
 * Text bound for the databases and ini files goes through Shift_JIS first. BuildDataRoot builds
 * every data set before it creates the system database, because the data-list rows are filled from
 * the builders' state afterwards.
 */
#include "refdb/builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "db/firebird.h"
#include "core/amount.h"
#include "core/date.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "refdb/chart.h"
#include "refdb/resources.h"
#include "refdb/sql_script.h"

namespace zr::refdb {

namespace fs = std::filesystem;
using nlohmann::json;
using core::Amount;
using core::Date;

namespace {

// The group every operator and data-list row is written under; the UPDATE statements in
// BuildDataRoot spell the same 10000 as a literal, so the two must change together.
constexpr int kGroupId = 10000;

// Every text that reaches a database column or an ini value passes through here, so the stored
// bytes are Shift_JIS whatever the description's UTF-8 held.
std::string S(std::string_view utf8) { return platform::Utf8ToSjis(utf8); }

// A folder as the accounting system keeps it: Shift_JIS text.
std::string KeptPath(const fs::path& folder) {
    // A path that cannot be represented is refused with a runtime_error rather than a
    // DescriptionError, since the fault lies in where the root is built and not in a description.
    const std::optional<std::string> sjis = platform::FsPathToSjis(folder);
    if (!sjis) throw std::runtime_error("the folder " + folder.string() + " has characters that Shift_JIS cannot hold");
    return *sjis;
}

// Sets only the database path and the user; the same parameters serve both for creating a database
// and for connecting to one.
db::ConnectParams Params(const fs::path& file) {
    db::ConnectParams p;
    p.Database = file.string();
    // The accounting system's database user owns its databases, so it has every
    // right on them through a server as well.
    p.User = "TAVELO";
    return p;
}

// Every description check ends here, so the message always starts with the JSON location, e.g.
// "data set 3.accounts[100]: duplicate account code".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw DescriptionError(where + ": " + what);
}

// Takes only the exact ten-character form; "2024-4-1" fails the size check, and a text that scans
// but that Date::FromYmd turns into a null date is refused as impossible.
Date ParseDate(const json& v, const std::string& where) {
    if (!v.is_string()) Fail(where, "a date must be a text \"YYYY-MM-DD\"");
    std::string s = v.get<std::string>();
    int y = 0, m = 0, d = 0;
    // The size test comes first so that sscanf never sees a text of another length, and all three
    // fields must be read.
    if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) Fail(where, "bad date \"" + s + "\"");
    Date date = Date::FromYmd(y, m, d);
    if (date.IsNull()) Fail(where, "impossible date \"" + s + "\"");
    return date;
}

// An amount in yen (a whole number, or a decimal with up to four places).
Amount ParseAmount(const json& v, const std::string& where) {
    // Integers are taken as whole yen without going through floating point, so large whole amounts
    // keep every digit.
    if (v.is_number_integer()) return Amount::FromYen(v.get<std::int64_t>());
    // A fractional number is scaled by Amount::kScale and rounded to the nearest unit, so digits
    // finer than one unit are lost rather than refused.
    if (v.is_number()) return Amount::FromUnits(std::llround(v.get<double>() * Amount::kScale));
    Fail(where, "an amount must be a number");
}

// A null date gives an empty text; otherwise zero-padded fields, e.g. '/' turns 31 March 2024 into
// "2024/03/31" for the status file and '-' gives the form error messages show.
std::string DateText(Date d, char sep) {
    if (d.IsNull()) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%c%02d%c%02d", d.Year(), sep, d.Month(), sep, d.Day());
    return buf;
}

// Uses the chrono calendar's last-day rule, so February gets 28 or 29 days by the year; the month
// must already lie in 1-12.
Date LastDayOfMonth(int y, int m) {
    using namespace std::chrono;
    return Date(sys_days(year(y) / month(unsigned(m)) / last));
}

// Column types of a table, read from the database's own metadata so that
// only names the table really has reach SQL text.
enum class ColType { Int, Amount, Double, Date, Timestamp, Text, Blob };

// Holds a reference to the transaction it was made with, so it must not outlive it; each table's
// columns are queried at most once per instance.
class Metadata {
public:
    explicit Metadata(db::Transaction& tr) : tr_(tr) {}

    // An unknown table yields an empty map (which is also cached) rather than an error; RowWriter
    // turns that into "unknown table". The returned reference stays valid because std::map never
    // moves its elements.
    const std::map<std::string, ColType>& Columns(const std::string& table) {
        auto it = cache_.find(table);
        if (it != cache_.end()) return it->second;
        std::map<std::string, ColType> cols;
        // The table name goes in as a parameter, never as SQL text, and TRIM lets the fetched
        // names equal the uppercased keys RowWriter builds.
        db::Statement q(tr_,
                        "SELECT TRIM(RF.RDB$FIELD_NAME) AS NAME, F.RDB$FIELD_TYPE AS FTYPE, "
                        "F.RDB$FIELD_SCALE AS FSCALE FROM RDB$RELATION_FIELDS RF "
                        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                        "WHERE RF.RDB$RELATION_NAME = :TABLENAME");
        q.Set("TABLENAME", table);
        while (q.Fetch()) {
            int type = int(q.AsInt("FTYPE"));
            int scale = int(q.AsInt("FSCALE"));
            ColType t = ColType::Text;
            // A numeric column type counts as Amount only when its scale is negative (a
            // fixed-point decimal), otherwise as Int; any type code not listed here falls back to
            // Text.
            if (type == 7 || type == 8 || type == 16) t = scale < 0 ? ColType::Amount : ColType::Int;
            else if (type == 27 || type == 10) t = ColType::Double;
            else if (type == 12) t = ColType::Date;
            else if (type == 35) t = ColType::Timestamp;
            else if (type == 261) t = ColType::Blob;
            cols[q.AsString("NAME")] = t;
        }
        // Stores a copy under the table name and returns the stored map, not the local one, so the
        // reference outlives this call.
        return cache_[table] = cols;
    }

private:
    db::Transaction& tr_;
    std::map<std::string, std::map<std::string, ColType>> cache_;
};

// ASCII uppercase only, byte by byte; the cast to unsigned char keeps bytes above 127 from
// reaching toupper as negative values.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Inserts rows whose keys are column names; keys starting with "_" are
// remarks. Statements are prepared once per column list.
class RowWriter {
public:
    RowWriter(db::Transaction& tr, Metadata& meta) : tr_(tr), meta_(meta) {}

    // Every key is checked against the table's metadata before any SQL is built, so only real
    // column names reach the statement text; a row of remarks alone fails as empty.
    void Insert(const std::string& table, const json& row, const std::string& where) {
        if (!row.is_object()) Fail(where, "a row must be an object");
        const auto& cols = meta_.Columns(table);
        if (cols.empty()) Fail(where, "unknown table " + table);
        std::vector<std::pair<std::string, const json*>> values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            // Remarks are skipped before the column check, so "_note" never needs to be a column;
            // an empty key is not a remark and fails as an unknown column.
            if (!it.key().empty() && it.key()[0] == '_') continue;
            std::string col = Upper(it.key());
            if (!cols.count(col)) Fail(where, "table " + table + " has no column " + it.key());
            values.emplace_back(col, &it.value());
        }
        if (values.empty()) Fail(where, "empty row");
        // The cache key is the table and its column list in the row's key order, so rows of one
        // table with different column sets get separate prepared statements.
        std::string key = table;
        for (auto& v : values) key += "," + v.first;
        // operator[] makes an empty slot on a miss; the statement is prepared only when the slot
        // is still null.
        auto& stmt = cache_[key];
        if (!stmt) {
            std::string names, params;
            for (auto& v : values) {
                names += (names.empty() ? "" : ",") + v.first;
                params += (params.empty() ? ":" : ",:") + v.first;
            }
            stmt = std::make_unique<db::Statement>(tr_, "INSERT INTO " + table + " (" + names + ") VALUES (" + params + ")");
        }
        // Each row binds all its own columns before executing, so a reused statement never carries
        // a value over from the previous row.
        for (auto& [col, value] : values) Bind(*stmt, col, cols.at(col), *value, where + "." + col);
        stmt->Execute();
    }

    // Converts one JSON value by the column's type; JSON null always binds SQL NULL, whatever the
    // type.
    static void Bind(db::Statement& st, const std::string& col, ColType type, const json& v, const std::string& where) {
        if (v.is_null()) {
            st.SetNull(col);
            return;
        }
        switch (type) {
            case ColType::Int:
                // true and false become 1 and 0, so flags can be written as booleans in a
                // description.
                if (v.is_boolean()) st.Set(col, std::int64_t(v.get<bool>() ? 1 : 0));
                else if (v.is_number_integer()) st.Set(col, v.get<std::int64_t>());
                else Fail(where, "an integer is expected");
                break;
            case ColType::Amount: st.Set(col, ParseAmount(v, where)); break;
            case ColType::Double:
                if (!v.is_number()) Fail(where, "a number is expected");
                st.Set(col, v.get<double>());
                break;
            case ColType::Date: st.Set(col, ParseDate(v, where)); break;
            // Timestamp columns get the parsed date, so only the date part can be described.
            case ColType::Timestamp: st.Set(col, ParseDate(v, where)); break;
            case ColType::Text:
            case ColType::Blob:
                // An integer given for a text column is stored as its decimal text, e.g. 42
                // becomes "42"; strings are converted to Shift_JIS first.
                if (v.is_string()) st.Set(col, S(v.get<std::string>()));
                else if (v.is_number_integer()) st.Set(col, std::to_string(v.get<std::int64_t>()));
                else Fail(where, "a text is expected");
                break;
        }
    }

private:
    db::Transaction& tr_;
    Metadata& meta_;
    // Owns the prepared statements, keyed by table and column list; they live as long as the
    // writer.
    std::map<std::string, std::unique_ptr<db::Statement>> cache_;
};

// Consumption-tax codes whose side carries a tax amount (taxable sales,
// their returns and bad debts, taxable purchases and their returns).
bool IsTaxableCode(int code) {
    // Examples traced through the tests: 110 and 113 are taxable, 117 is not; 512 is (series 51,
    // last digit 2), 514 is not (last digit 4), 541 is not (series 54 is left out).
    if (code == 110 || code == 210 || code == 310 || code == 410) return true;
    if ((code >= 111 && code <= 116) || (code >= 311 && code <= 316)) return true;
    // Codes of 500 and above are grouped by their leading digits: code / 10 gives the series and
    // code % 10 the digit tested against 1-3.
    int series = code / 10;
    return (series >= 51 && series <= 58 && series != 54 && code % 10 >= 1 && code % 10 <= 3);
}

// The account as the builder keeps it after defaults are filled in; journal entries, statement
// items and fixed names look accounts up by Code.
struct Account {
    std::string Code;
    std::string Name;  // UTF-8
    std::string Group;
    int Line = 0;
    std::string TbGroup;
    // 1-4; sides 1 and 4 add the opening balance to the debit total, 2 and 3 to the credit total.
    int Side = 1;
    // The default tax code; IsTaxableCode(810) is false, so accounts without a taxCode carry no
    // tax amount.
    int TaxCode = 810;
    Amount Opening;
};

// Periods before fiscal month m (1-12): quarter closings count.
int PeriodOfFiscalMonth(int m) { return m + (m - 1) / 3; }

// Builds one data set database from one description. It keeps references to the description and
// the operator list, so both must outlive it, and FillDataList reads state that only Build sets,
// so Build must run first.
class DatasetBuilder {
public:
    DatasetBuilder(const json& d, const std::vector<json>& operators) : d_(d), operators_(operators) {}

    // Checks the basic settings, replaces any earlier database in the folder with a copy of the
    // template, writes all rows in one transaction, then writes the status ini file; a failing
    // check throws before or during the writes and nothing is committed.
    BuiltDataset Build(const fs::path& folder, const RootLayout& layout, const fs::path& templateDb) {
        BuiltDataset out;
        out.Record = d_.value("record", 0);
        where_ = "data set " + std::to_string(out.Record);
        // The record is both the data-list slot and the folder number, so it must fall within the
        // layout's list capacity.
        if (out.Record <= 0 || out.Record > layout.DataListCapacity) Fail(where_, "\"record\" must be 1.." + std::to_string(layout.DataListCapacity));
        if (!d_.contains("basic") || !d_["basic"].is_object()) Fail(where_, "\"basic\" settings are missing");
        const json& basic = d_["basic"];
        dataType_ = basic.value("DATATYPE", 0);
        codeType_ = basic.value("CODETYPE", 0);
        if (dataType_ < 1 || dataType_ > 3) Fail(where_, "DATATYPE must be 1, 2 or 3");
        // A missing KISHU or KIMATU reaches ParseDate as JSON null and fails with the "YYYY-MM-DD"
        // message.
        kishu_ = ParseDate(basic.value("KISHU", json()), where_ + ".basic.KISHU");
        kimatu_ = ParseDate(basic.value("KIMATU", json()), where_ + ".basic.KIMATU");
        sime_ = basic.value("SIME", 99);
        kaisino_ = basic.value("KAISINO", 1);
        taxRate_ = d_.value("taxRate", 10);

        fs::create_directories(folder);
        out.Folder = folder;
        out.Database = folder / layout.DataFile;
        // copy_file refuses an existing target by default, so an earlier database must be removed
        // first; a missing one is no error for remove.
        fs::remove(out.Database);
        fs::copy_file(templateDb, out.Database);
        // Only DATATYPE 3 with CODETYPE 1 gets the extra trial-balance script; it runs before any
        // rows are written.
        bool facility = dataType_ == 3 && codeType_ == 1;

        db::Attachment att;
        att.Connect(Params(out.Database));
        {
            db::Transaction tr(att, db::Transaction::Kind::Concurrency);
            tr.Start();
            if (facility) {
                RunSqlScript(tr, EmbeddedText("trial_balance_facility.sql"));
            }
            Metadata meta(tr);
            RowWriter rows(tr, meta);
            // The order matters: accounts must be known before journal entries and statement items
            // look them up, and the journal must be written before WriteFixedRows records its
            // entry count.
            WriteBasic(rows, basic);
            WriteAccounts(tr, rows);
            WriteJournal(tr);
            WriteItems(rows);
            WriteTables(rows);
            WriteAssets(rows);
            WriteFixedRows(tr, rows, basic);
            tr.Commit();
        }
        att.Disconnect();
        // ENTTEXT wins, with SHOUGOU as the fallback; the status file and FillDataList use the
        // same rule.
        out.Name = basic.value("ENTTEXT", basic.value("SHOUGOU", std::string()));
        out.DataType = dataType_;
        out.CodeType = codeType_;
        out.Entries = entries_;
        out.Lines = lines_;
        WriteStatusFile(folder / layout.DataIniFile, basic, out);
        return out;
    }

    // The data-list columns of the data set.
    void FillDataList(db::Statement& up, const std::string& folder) const {  // folder: Shift_JIS
        // Reads dataType_, codeType_, kishu_ and kimatu_, which only Build fills in; the folder
        // must already be Shift_JIS text.
        const json& basic = d_["basic"];
        up.Set("PASNAME", folder)
            .Set("ENTTEXT", S(basic.value("ENTTEXT", basic.value("SHOUGOU", std::string()))))
            .Set("SHOUGOU", S(basic.value("SHOUGOU", std::string())))
            .Set("DATATYPE", dataType_)
            .Set("CODETYPE", codeType_)
            .Set("NENDO", basic.value("NENDO", 1))
            .Set("KISHU", kishu_)
            .Set("KIMATU", kimatu_)
            .Set("TANTOU", basic.value("TANTOU", 0))
            .Set("VER_TEXT", S("17版"))
            .Set("DATACODE", S(basic.value("SCODE1", std::string())));
    }

private:
    // Every key of basic that is not a "_" remark must name an ACCDEF1 column, or the insert
    // fails; REC is always forced to 1.
    void WriteBasic(RowWriter& rows, const json& basic) {
        json row = basic;
        row["REC"] = 1;
        rows.Insert("ACCDEF1", row, where_ + ".basic");
    }

    // Writes KAMOKUMST rows in description order, KAMOKUZAN balance rows for previous-year and
    // pre-start periods, then the fixed-name rows, and fails if balance-sheet openings do not
    // balance.
    void WriteAccounts(db::Transaction& tr, RowWriter& rows) {
        if (!d_.contains("accounts") || !d_["accounts"].is_array()) Fail(where_, "\"accounts\" are missing");
        int bsSeq = 0, plSeq = 0, highSeq = 0;
        // Sole proprietors' reversal and provision groups are told apart from
        // revenue and expenses by their master record number.
        int high = codeType_ == 2 ? 64 : codeType_ == 4 ? 79 : 98;
        // High master numbers are given only to data type 2 outside code type 3; elsewhere groups
        // 7100 and 7200 count with the other profit-and-loss accounts.
        bool correct = dataType_ == 2 && codeType_ != 3;
        Amount debit, credit;
        db::Statement ins(tr,
                          "INSERT INTO KAMOKUMST (KCODE,USERCODE,KNAME,GROUPM1,GROUPM2,BSPL,TAISHAKU,MSTREC,SUBREC,"
                          "TAXCODE,KAISIZAN,KISHU1) VALUES (:KCODE,:USERCODE,:KNAME,:GROUPM1,:GROUPM2,:BSPL,"
                          ":TAISHAKU,:MSTREC,:SUBREC,:TAXCODE,:KAISIZAN,:KISHU1)");
        db::Statement zan(tr, "INSERT INTO KAMOKUZAN (KCODE,KUBUN,KIKAN,ZAN) VALUES (:KCODE,:KUBUN,:KIKAN,:ZAN)");
        for (const json& a : d_["accounts"]) {
            Account acc;
            acc.Code = a.value("code", std::string());
            std::string w = where_ + ".accounts[" + acc.Code + "]";
            if (acc.Code.empty()) Fail(w, "\"code\" is missing");
            if (accounts_.count(acc.Code)) Fail(w, "duplicate account code");
            acc.Group = a.value("group", std::string());
            acc.Line = a.value("line", 0);
            // The chart line, when the group and line exist in it, supplies the defaults for name,
            // trial-balance group and side; a description can override each.
            const ChartLine* chart = FindChartLine(codeType_, acc.Group, acc.Line);
            acc.Name = a.value("name", chart ? chart->Name : std::string());
            acc.TbGroup = a.value("tbGroup", chart ? chart->TbGroup : acc.Group);
            // Without a chart line the side follows the group: groups below "2000" are debit side
            // 1, others credit side 3. The text comparison works because groups are checked to be
            // four digits.
            acc.Side = a.value("side", chart ? chart->Side : (acc.Group < "2000" ? 1 : 3));
            acc.TaxCode = a.value("taxCode", 810);
            if (acc.Name.empty()) Fail(w, "\"name\" is missing (the line has no item name)");
            if (acc.Group.size() != 4 || acc.TbGroup.size() != 4) Fail(w, "\"group\" and \"tbGroup\" are four digits");
            if (acc.Side < 1 || acc.Side > 4) Fail(w, "\"side\" must be 1-4");
            if (a.contains("opening")) acc.Opening = ParseAmount(a["opening"], w + ".opening");
            // Groups compare as text: "3999" is balance sheet, "4000" and above profit and loss.
            bool bs = acc.Group < "4000";
            int mstrec;
            // E.g. code type 2 (high 64): the first 7100/7200 account gets 64, the next 65, while
            // every other profit-and-loss account counts 1, 2, ... from plSeq.
            if (!bs && correct && (acc.Group == "7100" || acc.Group == "7200")) mstrec = high + highSeq++;
            else mstrec = bs ? ++bsSeq : ++plSeq;
            // Checked after numbering, so the check fails once plSeq reaches high, keeping
            // ordinary numbers below the reserved range.
            if (!bs && correct && plSeq >= high) Fail(w, "too many profit-and-loss accounts");
            // Only balance-sheet openings count; e.g. cash 500 yen on side 1 and capital 500 yen
            // on side 3 give debit 500 and credit 500.
            if (bs && !acc.Opening.IsZero()) (acc.Side == 1 || acc.Side == 4 ? debit : credit) += acc.Opening;
            Amount prevOpening;
            if (a.contains("previous")) {
                const json& p = a["previous"];
                prevOpening = ParseAmount(p.value("opening", json(0)), w + ".previous.opening");
                const json& per = p.value("periods", json::array());
                // Previous-year balances go in as KUBUN 1 with KIKAN 1..16, one per period in the
                // order given.
                if (per.size() > 16) Fail(w, "previous.periods holds at most 16 amounts");
                for (std::size_t k = 0; k < per.size(); ++k)
                    zan.Set("KCODE", acc.Code).Set("KUBUN", 1).Set("KIKAN", int(k + 1))
                        .Set("ZAN", ParseAmount(per[k], w + ".previous")).Execute();
            }
            if (a.contains("beforeStart")) {
                const json& per = a["beforeStart"];
                // Pre-start balances go in as KUBUN 2, at most 14, with KIKAN counted from 1.
                if (!per.is_array() || per.size() > 14) Fail(w, "beforeStart holds at most 14 amounts");
                for (std::size_t k = 0; k < per.size(); ++k)
                    zan.Set("KCODE", acc.Code).Set("KUBUN", 2).Set("KIKAN", int(k + 1))
                        .Set("ZAN", ParseAmount(per[k], w + ".beforeStart")).Execute();
            }
            ins.Set("KCODE", acc.Code)
                .Set("USERCODE", a.value("userCode", acc.Code))
                .Set("KNAME", S(acc.Name))
                .Set("GROUPM1", acc.Group)
                .Set("GROUPM2", acc.TbGroup)
                .Set("BSPL", bs ? "B" : "P")
                .Set("TAISHAKU", acc.Side)
                .Set("MSTREC", mstrec)
                .Set("SUBREC", acc.Line)
                .Set("TAXCODE", acc.TaxCode)
                .Set("KAISIZAN", acc.Opening)
                .Set("KISHU1", prevOpening)
                .Execute();
            // Recorded only after the rows are written, so the duplicate check above sees each
            // code once.
            accounts_[acc.Code] = acc;
        }
        // Only a description that says so may open unbalanced: a mid-year
        // start whose opening sheet books assets and liabilities without
        // the capital.
        if (debit != credit && !d_.value("unbalancedOpening", false))
            Fail(where_, "opening balances do not balance: debit " + std::to_string(debit.Yen()) + " yen, credit " +
                             std::to_string(credit.Yen()) + " yen");
        // Fixed names the accounting side looks up.
        db::Statement fixed(tr, "INSERT INTO ACCDEF2 (KNAME,KCODE) VALUES (:KNAME,:KCODE)");
        // Remembers which fixed names are already written, so each name gets one ACCDEF2 row.
        std::set<std::string> done;
        // accounts_ iterates in code order, so when two accounts share a fixed name the lowest
        // code is the one recorded.
        for (const auto& [code, acc] : accounts_) {
            for (const std::string& name : FixedAccountNames()) {
                if (acc.Name == name && done.insert(name).second)
                    fixed.Set("KNAME", S(name)).Set("KCODE", code).Execute();
            }
        }
    }

    // An empty or unlisted code fails with the JSON path of the field that named it.
    const Account& Acc(const std::string& code, const std::string& w) const {
        auto it = accounts_.find(code);
        if (it == accounts_.end()) Fail(w, "unknown account \"" + code + "\"");
        return it->second;
    }

    // The period (1-16) of a date, with the quarter's closing period when
    // closing is set.
    int PeriodOf(Date date, bool closing, const std::string& w) const {
        // Dates are first bounded by KISHU and KIMATU, then mapped to the fiscal month and checked
        // against KAISINO.
        if (date < kishu_ || date > kimatu_) Fail(w, "date " + DateText(date, '-') + " lies outside the fiscal year");
        // The accounting month of a date after the closing day is the next one.
        int y = date.Year(), m = date.Month();
        // SIME of 1-28 is a closing day; any other value (99 by default) means month-end closing
        // and no shift.
        if (sime_ >= 1 && sime_ <= 28 && date.Day() > sime_) {
            if (++m > 12) { m = 1; ++y; }
        }
        int sy = kishu_.Year(), sm = kishu_.Month();
        if (sime_ >= 1 && sime_ <= 28 && kishu_.Day() > sime_) {
            if (++sm > 12) { sm = 1; ++sy; }
        }
        // E.g. KISHU 2023-04-01, SIME 20, date 2023-04-25: day 25 > 20 moves it to month 5, the
        // start stays month 4, so fiscal month = 5 - 4 + 1 = 2.
        int fiscalMonth = (y * 12 + m) - (sy * 12 + sm) + 1;
        if (fiscalMonth < 1 || fiscalMonth > 12) Fail(w, "date outside the twelve fiscal months");
        if (fiscalMonth < kaisino_) Fail(w, "date before the first booked month");
        if (closing) {
            if (fiscalMonth % 3 != 0) Fail(w, "closing entries belong to the last month of a quarter");
            // A closing entry takes the period just after the quarter's third month: fiscal month
            // 3 gives 3 + 1 = 4, fiscal month 12 gives 15 + 1 = 16.
            return PeriodOfFiscalMonth(fiscalMonth) + 1;
        }
        return PeriodOfFiscalMonth(fiscalMonth);
    }

    // Writes one entry as two SIWAKE rows, the debit side then the credit side, sharing DENNO and
    // each naming the other account; REC counts rows, DENNO counts entries.
    void AddEntry(db::Statement& ins, Date date, int period, const json& e, Amount amount, const std::string& w) {
        std::string debit = e.value("debit", std::string());
        std::string credit = e.value("credit", std::string());
        const Account& da = Acc(debit, w + ".debit");
        const Account& ca = Acc(credit, w + ".credit");
        // Both accounts are looked up before the amount is checked, and the entry counter moves
        // only once all checks pass.
        if (amount <= Amount()) Fail(w, "amounts are positive");
        ++entries_;
        int rate = e.value("taxRate", taxRate_);
        struct SideRow { const Account* acc; const Account* other; int side; int tax; };
        // Each side's tax code defaults to its account's and can be overridden per entry by
        // debitTax or creditTax.
        SideRow sides[2] = {{&da, &ca, 1, e.value("debitTax", da.TaxCode)},
                            {&ca, &da, 2, e.value("creditTax", ca.TaxCode)}};
        for (const SideRow& s : sides) {
            Amount tax;
            // E.g. 11000 yen at rate 10 gives 11000 × 10 / 110 = 1000 yen; 1099 yen gives 10990 /
            // 110 = 99 yen, the fraction dropped.
            if (IsTaxableCode(s.tax)) {
                // Tax in a tax-including amount, truncated to whole yen.
                std::int64_t yen = amount.Yen() * rate / (100 + rate);
                tax = Amount::FromYen(yen);
            }
            // The facility code defaults to " ", the same code the single SISETUMST row is written
            // with.
            ins.Set("REC", ++lines_)
                .Set("DENNO", entries_)
                .Set("TAISHAKU", s.side)
                .Set("HIZUKE", date)
                .Set("KIKAN", period)
                .Set("KCODE", s.acc->Code)
                .Set("AITEKCODE", s.other->Code)
                .Set("BCODE", e.value("bcode", std::string()))
                .Set("SCODE", e.value("scode", std::string(" ")))
                .Set("KINGAKU", amount)
                .Set("ZEIGAKU", tax)
                .Set("TAXCODE", s.tax)
                .Set("TAXRITU", IsTaxableCode(s.tax) ? Amount::FromYen(rate) : Amount())
                .Set("TEKIYO", S(e.value("memo", std::string())))
                .Execute();
        }
    }

    // One prepared insert serves both the monthly templates and the single entries, so REC and
    // DENNO run on across both.
    void WriteJournal(db::Transaction& tr) {
        db::Statement ins(tr,
                          "INSERT INTO SIWAKE (REC,DENNO,TAISHAKU,HIZUKE,KIKAN,KCODE,AITEKCODE,BCODE,SCODE,KINGAKU,"
                          "ZEIGAKU,TAXCODE,TAXRITU,TEKIYO) VALUES (:REC,:DENNO,:TAISHAKU,:HIZUKE,:KIKAN,:KCODE,"
                          ":AITEKCODE,:BCODE,:SCODE,:KINGAKU,:ZEIGAKU,:TAXCODE,:TAXRITU,:TEKIYO)");
        // Monthly templates first, month by month, then the single entries.
        int t = 0;
        for (const json& m : d_.value("monthly", json::array())) {
            std::string w = where_ + ".monthly[" + std::to_string(t++) + "]";
            std::vector<int> months;
            // Without an explicit list a template books every month from KAISINO to 12.
            if (m.contains("months")) months = m["months"].get<std::vector<int>>();
            else for (int i = std::max(1, kaisino_); i <= 12; ++i) months.push_back(i);
            const json* amounts = m.contains("amounts") ? &m["amounts"] : nullptr;
            // "amounts" lists 12 amounts indexed by fiscal month; without it the single "amount"
            // is used for every month.
            if (amounts && (!amounts->is_array() || amounts->size() != 12)) Fail(w, "\"amounts\" holds 12 amounts");
            int day = m.value("day", 31);
            for (int fm : months) {
                if (fm < 1 || fm > 12) Fail(w, "fiscal months are 1-12");
                // E.g. KISHU in April (month 4) and fiscal month 10: year + (3 + 9) / 12 = next
                // year, month (3 + 9) % 12 + 1 = 1, January.
                int y = kishu_.Year() + (kishu_.Month() - 1 + fm - 1) / 12;
                int mo = (kishu_.Month() - 1 + fm - 1) % 12 + 1;
                Date last = LastDayOfMonth(y, mo);
                // A day at or beyond the month's length clamps to the last day, so the default 31
                // gives each month's end and day 30 gives 28 or 29 in February.
                Date date = day >= last.Day() ? last : Date(y, unsigned(mo), unsigned(day));
                Amount amount = amounts ? ParseAmount((*amounts)[fm - 1], w + ".amounts")
                                        : ParseAmount(m.value("amount", json()), w + ".amount");
                // A zero amount skips that month instead of failing the positive-amount check in
                // AddEntry.
                if (amount.IsZero()) continue;
                AddEntry(ins, date, PeriodOf(date, false, w), m, amount, w);
            }
        }
        int n = 0;
        for (const json& e : d_.value("journal", json::array())) {
            std::string w = where_ + ".journal[" + std::to_string(n++) + "]";
            Date date = ParseDate(e.value("date", json()), w + ".date");
            // A single entry marked closing goes to the quarter's closing period, and its date
            // must then lie in a quarter's last month.
            AddEntry(ins, date, PeriodOf(date, e.value("closing", false), w), e,
                     ParseAmount(e.value("amount", json()), w + ".amount"), w);
        }
    }

    // Statement items: the chart's lines of the code type, then the
    // description's own names and hand-entered amounts.
    void WriteItems(RowWriter& rows) {
        if (dataType_ != 2) return;  // the blue-return statement is for individuals
        // Items are keyed by group and line, so the REC numbers assigned below follow that order,
        // not the chart's or the description's.
        std::map<std::pair<std::string, int>, json> items;
        for (const ChartLine& l : ChartOf(codeType_)) {
            if (!l.Item) continue;
            items[{l.Group, l.Line}] = json{{"KGROUP", l.Group}, {"SUBREC", l.Line}, {"KNAME1", l.Name}};
        }
        // Lines that carry an account take its name (spare lines included).
        for (const auto& [code, acc] : accounts_) {
            // An account whose group and line match a statement item gives the item its name;
            // accounts on other lines are ignored here.
            auto it = items.find({acc.Group, acc.Line});
            if (it != items.end()) it->second["KNAME1"] = acc.Name;
        }
        int n = 0;
        for (const json& o : d_.value("statementItems", json::array())) {
            std::string w = where_ + ".statementItems[" + std::to_string(n++) + "]";
            auto key = std::make_pair(o.value("group", std::string()), o.value("line", 0));
            auto it = items.find(key);
            if (it == items.end()) Fail(w, "the statement has no such line");
            // The name, balances and lock are copied into the row as given; they are converted by
            // the EXTERKS column types only when inserted.
            if (o.contains("name")) it->second["KNAME1"] = o["name"];
            if (o.contains("opening")) it->second["AO_KISHUZAN"] = o["opening"];
            if (o.contains("closing")) it->second["AO_KIMATUZAN"] = o["closing"];
            if (o.contains("locked")) it->second["KNAMELOCK"] = o["locked"].get<bool>() ? 1 : 0;
        }
        int rec = 0;
        for (auto& [key, row] : items) {
            row["REC"] = ++rec;
            rows.Insert("EXTERKS", row, where_ + ".statementItems");
        }
    }

    void WriteTables(RowWriter& rows) {
        if (!d_.contains("tables")) return;
        // Only these tables may be filled with free rows, so a description cannot write accounts,
        // journal or settings through "tables".
        static const std::set<std::string> allowed = {
            "AO_SINKOKU", "AO_KYUUYO", "AO_RISI", "AO_TIDAI", "AO_HOUSHU", "AO_NOTE", "AO_URIAGE",
            "AO_FUDOUSAN", "AO_SYUNYU", "AO_SYUNYU_ZASHUU", "AO_NOUSANBUTUIGAI", "AO_YATOININHI", "AO_KAJYU",
            "AO_KAJYU_KEISAN", "AO_TIDAI_CHINSHAKU", "BUMONMST", "HOJYOMST", "GROUPLIST", "EXTERA4", "EXTERA3",
            "MSD_HOUKOKU", "ACCREG", "TUSIN_ID"};
        for (auto it = d_["tables"].begin(); it != d_["tables"].end(); ++it) {
            std::string table = Upper(it.key());
            std::string w = where_ + ".tables." + it.key();
            if (!allowed.count(table)) Fail(w, "not a table a description fills");
            if (!it.value().is_array()) Fail(w, "rows are a list");
            // Tables starting with "AO_" and the two EXTERA tables are numbered: a row without REC
            // gets its 1-based position.
            bool numbered = table.rfind("AO_", 0) == 0 || table == "EXTERA4" || table == "EXTERA3";
            int rec = 0;
            for (const json& r : it.value()) {
                ++rec;
                json row = r;
                // A REC given in the row wins; rows that mix given and positional numbers can
                // collide.
                if (numbered && !row.contains("REC")) row["REC"] = rec;
                rows.Insert(table, row, w + "[" + std::to_string(rec) + "]");
            }
        }
    }

    // Depreciable assets: KS_SISAN rows; the book value at the end follows
    // from the value at the start (or the cost, when acquired this year)
    // less the year's depreciation unless given.
    void WriteAssets(RowWriter& rows) {
        int rec = 0;
        for (const json& a : d_.value("assets", json::array())) {
            ++rec;
            std::string w = where_ + ".assets[" + std::to_string(rec) + "]";
            json row = a;
            if (!row.contains("REC")) row["REC"] = rec;
            if (!row.contains("KANRI")) row["KANRI"] = rec;
            if (row.contains("JIGYOUWARIAI_NEW") && !row.contains("JIGYOUWARIAI")) row["JIGYOUWARIAI"] = row["JIGYOUWARIAI_NEW"];
            // A given MATUMISYOUKIN is kept; otherwise it is derived, e.g. acquired this year with
            // SYUTOKIN 300000 and SYOUKINKEI 50000 gives 250000.
            if (!row.contains("MATUMISYOUKIN")) {
                Date acquired = row.contains("SYUTODATE") ? ParseDate(row["SYUTODATE"], w + ".SYUTODATE") : Date();
                bool inPeriod = !acquired.IsNull() && acquired >= kishu_ && acquired <= kimatu_;
                // An asset acquired within KISHU..KIMATU starts from its cost; any other, or one
                // with no SYUTODATE, from its value at the start of the year, 0 when absent.
                Amount start = ParseAmount(row.value(inPeriod ? "SYUTOKIN" : "KISYUMISYOUKIN", json(0)), w);
                Amount dep = ParseAmount(row.value("SYOUKINKEI", json(0)), w + ".SYOUKINKEI");
                // Stored back as a JSON number in yen, so it is bound like any other described
                // amount.
                row["MATUMISYOUKIN"] = double((start - dep).Units()) / Amount::kScale;
            }
            rows.Insert("KS_SISAN", row, w);
        }
    }

    void WriteFixedRows(db::Transaction& tr, RowWriter& rows, const json& basic) {
        // Version 9.0.0, matching the VER_ fields and VERSION1 written elsewhere.
        db::Statement ver(tr, "INSERT INTO ACCVERSION (REC,MAJOR,MINOR1,MINOR2) VALUES (1,9,0,0)");
        ver.Execute();
        db::Statement tot(tr,
                          "INSERT INTO ACCTOTALNAME (KGROUP,ARRAYNUM,PLUSNAME,MINUSNAME,MODIFY,KESKUBUN) "
                          "VALUES (:KGROUP,:ARRAYNUM,:PLUSNAME,:MINUSNAME,:MODIFY,:KESKUBUN)");
        for (const TotalRow& r : TotalRows()) {
            // An empty minus name repeats the plus name and marks the row unmodified (MODIFY 0).
            std::string minus = r.MinusName;
            tot.Set("KGROUP", r.KGroup)
                .Set("ARRAYNUM", r.ArrayNum)
                .Set("PLUSNAME", S(r.PlusName))
                .Set("MINUSNAME", S(minus.empty() ? r.PlusName : r.MinusName))
                .Set("MODIFY", minus.empty() ? 0 : 1)
                .Set("KESKUBUN", r.KesKubun)
                .Execute();
        }
        db::Statement sis(tr,
                          "INSERT INTO SISETUMST (SCODE,SNAME,MB_JIGYOU,SIWAKECOUNT,XSTR) "
                          "VALUES (' ',:SNAME,1,:SIWAKECOUNT,'COLOR=0')");
        // The facility row carries the number of journal entries, so it must be written after
        // WriteJournal.
        sis.Set("SNAME", S(basic.value("SHOUGOU", std::string()))).Set("SIWAKECOUNT", entries_).Execute();
        // Operators with the right to this data set.
        int record = d_.value("record", 0);
        db::Statement lic(tr, "INSERT INTO OPLICENSE (OPCODE) VALUES (:OPCODE)");
        db::Statement def(tr, "INSERT INTO OPDEFSISETU (OPCODE,SCODE) VALUES (:OPCODE,' ')");
        for (const json& op : operators_) {
            const json& sets = op.value("datasets", json("all"));
            // "datasets" defaults to "all"; a list grants the right only when it holds this data
            // set's record number, e.g. [1, 3] covers records 1 and 3.
            bool allowed = sets.is_string() ? sets.get<std::string>() == "all"
                                            : std::find(sets.begin(), sets.end(), json(record)) != sets.end();
            if (!allowed) continue;
            // The logon code joins group and operator code: code 12 gives 10000 × 10000 + 12 =
            // 100000012.
            int logon = kGroupId * 10000 + op.value("code", 0);
            lic.Set("OPCODE", logon).Execute();
            def.Set("OPCODE", logon).Execute();
        }
        // Settings the accounting side keeps for every data set.
        json reg = json::array({
            {{"AGROUP", "基本設定"}, {"ACODE", "合算データ区分"}, {"ATYPE", "整数"}, {"ATEXT", "0"}},
            {{"AGROUP", "基本設定"}, {"ACODE", "科目コード桁数"}, {"ATYPE", "整数"}, {"ATEXT", "3"}},
            {{"AGROUP", "基本設定"}, {"ACODE", "＃USE"}, {"ATYPE", "整数"}, {"ATEXT", "0"}},
        });
        // Goes through RowWriter, so these keys are checked against ACCREG's columns like
        // described rows.
        for (const json& r : reg) rows.Insert("ACCREG", r, where_ + ".registry");
    }

    // The old file is removed first so that only the sections written here remain.
    void WriteStatusFile(const fs::path& file, const json& basic, const BuiltDataset& out) const {
        fs::remove(file);
        platform::IniFile ini(file);
        // Written before DATAINFO, so the sections appear in that order.
        ini.WriteSection("DATASTS", {"STATUS=1", "SHARE_STATUS=1", "UPDATE_LOCK=0"});
        auto str = [&](const char* key) { return S(basic.value(key, std::string())); };
        std::string name = basic.value("ENTTEXT", basic.value("SHOUGOU", std::string()));
        ini.WriteSection("DATAINFO",
                         {"DATALISTNAME=" + S(name), "CODE=" + str("SCODE1"),
                          "DATAKBN=" + std::to_string(dataType_), "CODEKBN=" + std::to_string(codeType_),
                          "SHOUGOU=" + str("SHOUGOU"), "KANA=" + str("SKANA"),
                          "NENDO=" + std::to_string(basic.value("NENDO", 1)), "KISHU=" + DateText(kishu_, '/'),
                          "KIMATU=" + DateText(kimatu_, '/'), "TANTO=" + std::to_string(basic.value("TANTOU", 0)),
                          "SITEN=" + std::to_string(basic.value("SITEN", 0)), "SITENCNT=0",
                          "BUMON=" + std::to_string(basic.value("BUMON", 0)), "BUMONCNT=0",
                          "SIWAKE=" + std::to_string(out.Entries), "TOTALSIWAKE=" + std::to_string(out.Entries),
                          "VERSION1=9.0.0", "VERSION2=" + S("17版"), "GASSANKBN=0", "USEMYNUMBER=0"});
    }

    const json& d_;
    const std::vector<json>& operators_;
    std::string where_;
    int dataType_ = 0, codeType_ = 0, sime_ = 99, kaisino_ = 1, taxRate_ = 10;
    Date kishu_, kimatu_;
    std::map<std::string, Account> accounts_;
    int entries_ = 0, lines_ = 0;
};

// A private folder for the schema templates of one build.
class ScratchDir {
public:
    // The folder name joins the process id and a random number, so builds running side by side do
    // not share a template.
    ScratchDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("zr-refdb-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        // Removal errors are swallowed through the error_code, so the destructor never throws,
        // also while an exception from a build unwinds.
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Converts to Shift_JIS, drops every CR and turns each LF into CRLF, so "a\r\nb" and "a\nb" both
// become "a\r\nb".
std::string CrlfSjis(const std::string& utf8) {
    std::string out;
    for (char c : S(utf8)) {
        if (c == '\n') out += "\r\n";
        else if (c != '\r') out += c;
    }
    return out;
}

// Returns the value of the first line that starts with key followed by "=", in any section; a
// missing key and an empty value both give "".
std::string IniValue(const std::string& text, const std::string& key) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The "=" must follow the key directly, so the key "Data" does not match a "DataFile="
        // line.
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        pos = end + 1;
    }
    return {};
}

}  // namespace

// A linear search over the embedded files; the returned reference points into their table, and an
// unknown name throws out_of_range.
const std::string& EmbeddedText(std::string_view name) {
    for (const auto& f : EmbeddedFiles())
        if (f.Name == name) return f.Content;
    throw std::out_of_range("no embedded file " + std::string(name));
}

// Fields keep RootLayout's own defaults when the embedded template leaves a key out or empty.
RootLayout DistributedLayout() {
    const std::string& text = EmbeddedText("AppInfo.ini.in");
    RootLayout l;
    auto take = [&](const char* key, std::string& field) {
        std::string v = IniValue(text, key);
        if (!v.empty()) field = v;
    };
    take("HomeDir", l.HomeDir);
    take("AppName", l.AppName);
    take("DataDefFile", l.DataDefFile);
    take("DataFile", l.DataFile);
    take("DataIniFile", l.DataIniFile);
    take("DefaultPassword", l.DefaultDbPassword);
    std::string cnt = IniValue(text, "DataListCnt");
    // atoi gives 0 for text that is not a number, which would leave no room for any data set
    // record.
    if (!cnt.empty()) l.DataListCapacity = std::atoi(cnt.c_str());
    return l;
}

// Runs the schema scripts in one transaction, then tries the file operations in a second one so
// that their failure cannot undo the schema.
void CreateSystemDatabase(const fs::path& file) {
    db::Attachment att;
    att.Create(Params(file));
    {
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        for (const char* script : {"system.sql", "sha256.sql", "system_procedures.sql"})
            RunSqlScript(tr, EmbeddedText(script));
        tr.Commit();
    }
    // The server's file operations as the UDR module runs them, where the
    // engine can declare them: it loads the module (and its UDR engine) to do
    // so, and refuses without either. Elsewhere the PSQL stand-ins stay; a
    // data root must build wherever the program runs, and stand-alone use
    // never calls either. (The client/server tests check that they are the
    // module's where the test server installed it.)
    {
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        // Only a database error is absorbed and rolled back; any other exception still ends the
        // build.
        try {
            RunSqlScript(tr, EmbeddedText("system_file_operations.sql"));
            tr.Commit();
        } catch (const db::FbError&) {
            tr.Rollback();
        }
    }
    att.Disconnect();
}

// The facility script is optional here; BuildDataRoot makes the template without it and Build adds
// it to each data set that needs it.
void CreateDatasetDatabase(const fs::path& file, bool facility) {
    db::Attachment att;
    att.Create(Params(file));
    {
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        for (const char* script : {"dataset.sql", "dataset_procedures.sql", "trial_balance.sql"})
            RunSqlScript(tr, EmbeddedText(script));
        if (facility) RunSqlScript(tr, EmbeddedText("trial_balance_facility.sql"));
        tr.Commit();
    }
    att.Disconnect();
}

// JSON syntax errors become DescriptionError carrying the given name, like every other description
// fault.
json ParseDescription(const std::string& text, const std::string& what) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw DescriptionError(what + ": " + e.what());
    }
}

// Writes the settings file, builds the template and every data set (main list, then places), then
// creates the system database and fills its operator, era, office and data-list rows in one
// transaction.
BuiltRoot BuildDataRoot(const fs::path& commonAppData, const json& system, const std::vector<json>& datasets,
                        const RootLayout& layout) {
    BuiltRoot root;
    root.DataRoot = commonAppData / layout.HomeDir;
    root.SysDir = root.DataRoot / "data";
    // The call is made only for its check, so an unrepresentable path fails before any folder or
    // file exists.
    KeptPath(root.SysDir);  // refused before anything is written
    root.SettingsFile = root.DataRoot / (layout.AppName + ".ini");
    root.SystemDatabase = root.SysDir / layout.DataDefFile;
    // Creates the data system folder and its DATA folder, where each main-list data set gets a
    // four-digit subfolder.
    fs::create_directories(root.SysDir / "DATA");

    // The server-settings file in its fresh stand-alone layout.
    fs::remove(root.SettingsFile);
    // A fresh stand-alone layout: CONNECT=0, local SYSDIR set, the server section's SYSDIR empty.
    platform::IniFile ini(root.SettingsFile);
    ini.WriteSection("APPLICATION", {"TOP=0", "LEFT=0", "WIDTH=1024", "HEIGHT=738", "CONNECT=0"});
    ini.WriteSection("LOCAL", {"HOSTNAME=", "GOGLOBAL=NO", "GROUP=NO", "SYSDIR=" + KeptPath(root.SysDir), "USER=TAVELO",
                               "PASSWORD=" + layout.DefaultDbPassword});
    ini.WriteSection("SERVER", {"HOSTNAME=", "GOGLOBAL=NO", "GROUP=NO", "SYSDIR=", "USER=TAVELO",
                                "PASSWORD=" + layout.DefaultDbPassword});

    // Schema once, copied for every database.
    ScratchDir scratch;
    fs::path datasetTemplate = scratch.Path() / "dataset.fdb";
    // Built once per call and copied by every Build; the ScratchDir removes it when this function
    // returns or throws.
    CreateDatasetDatabase(datasetTemplate);

    std::vector<json> operators = system.value("operators", json::array()).get<std::vector<json>>();
    std::set<int> records;
    std::vector<std::unique_ptr<DatasetBuilder>> builders;
    for (const json& d : datasets) {
        int record = d.value("record", 0);
        // Duplicate records are refused before that data set is built, since both would share one
        // folder and one slot.
        if (!records.insert(record).second) throw DescriptionError("data set " + std::to_string(record) + ": duplicate record");
        char folder[16];
        // E.g. record 7 gives the folder "0007".
        std::snprintf(folder, sizeof folder, "%04d", record);
        auto b = std::make_unique<DatasetBuilder>(d, operators);
        root.Datasets.push_back(b->Build(root.SysDir / "DATA" / folder, layout, datasetTemplate));
        builders.push_back(std::move(b));
    }

    // The data places beyond the main list: each place's folder is the data
    // system folder followed by its two-digit number, its data sets copies of
    // a main-list description with their own record, code and name.
    struct PlaceDescription {
        int Rec;
        std::string Name;
        fs::path Folder;
    };
    std::vector<PlaceDescription> places;
    std::vector<std::unique_ptr<DatasetBuilder>> placeBuilders;
    std::vector<std::unique_ptr<json>> placeCopies;  // the builders keep a reference to their description
    for (const json& p : system.value("places", json::array())) {
        const int rec = p.value("rec", 0);
        const std::string where = "places." + std::to_string(rec);
        if (rec < 1 || rec > 99) throw DescriptionError(where + ": \"rec\" must be 1..99");
        char number[8];
        // E.g. place 3 gives "03", so its folder is the data system folder's path with "03"
        // appended, beside it and not inside it.
        std::snprintf(number, sizeof number, "%.2d", rec);
        places.push_back({rec, p.value("name", std::string()), root.SysDir.string() + number});
        if (places.back().Name.empty()) throw DescriptionError(where + ": a used place needs a \"name\"");
        std::set<int> placeRecords;
        for (const json& copy : p.value("datasets", json::array())) {
            const int of = copy.value("copyOf", 0);
            const auto source = std::find_if(datasets.begin(), datasets.end(),
                                             [&](const json& d) { return d.value("record", 0) == of; });
            // A root of some of the described data sets leaves out the copies
            // of the others; the place itself is still there.
            if (source == datasets.end()) continue;
            // The copy is heap-held so that its address stays fixed while the builder keeps a
            // reference to it.
            placeCopies.push_back(std::make_unique<json>(*source));
            json& d = *placeCopies.back();
            d["record"] = copy.value("record", 0);
            // merge_patch follows JSON Merge Patch: given keys replace the copied ones, and null
            // removes a key.
            if (copy.contains("basic")) d["basic"].merge_patch(copy["basic"]);
            // Records need to differ only within one place; the same record in different places,
            // or in the main list, is allowed.
            if (!placeRecords.insert(d.value("record", 0)).second)
                throw DescriptionError(where + ": duplicate record " + std::to_string(d.value("record", 0)));
            char folder[16];
            std::snprintf(folder, sizeof folder, "%04d", d.value("record", 0));
            auto b = std::make_unique<DatasetBuilder>(d, operators);
            BuiltDataset built = b->Build(places.back().Folder / folder, layout, datasetTemplate);
            built.Place = rec;
            root.PlaceDatasets.push_back(std::move(built));
            placeBuilders.push_back(std::move(b));
        }
    }

    // The system database is always made anew; its data-list rows can only be filled now that
    // every builder has run.
    fs::remove(root.SystemDatabase);
    CreateSystemDatabase(root.SystemDatabase);
    db::Attachment att;
    att.Connect(Params(root.SystemDatabase));
    {
        db::Transaction tr(att, db::Transaction::Kind::Concurrency);
        tr.Start();
        db::Statement op(tr,
                         "INSERT INTO OPERATOR (GROUPID,OPCODE,OPNAME,JIMUSHO,OKINIIRI,MYNUMBER_ADM,JOBLEVEL,ALLDATA) "
                         "VALUES (:GROUPID,:OPCODE,:OPNAME,:JIMUSHO,:OKINIIRI,:MYNUMBER_ADM,:JOBLEVEL,:ALLDATA)");
        db::Statement pw(tr, "EXECUTE PROCEDURE SP_OPERATOR_SETPASSWORD(:GROUPID,:OPCODE,:PASWORD)");
        for (const json& o : operators) {
            int code = o.value("code", 0);
            // Codes 9 and below are refused.
            if (code <= 9) throw DescriptionError("operators: codes are 10 or above");
            op.Set("GROUPID", kGroupId)
                .Set("OPCODE", code)
                .Set("OPNAME", S(o.value("name", std::string())))
                .Set("JIMUSHO", o.value("office", false) ? 1 : 0)
                .Set("OKINIIRI", o.value("favourites", 0))
                .Set("MYNUMBER_ADM", o.value("myNumberAdmin", false) ? 1 : 0)
                .Set("JOBLEVEL", o.value("jobLevel", 1))
                .Set("ALLDATA", o.value("allData", false) ? 1 : 0)
                .Execute();
            // The password goes through the database's own procedure, in Shift_JIS; an operator
            // without one gets no call.
            if (o.contains("password")) {
                pw.Set("GROUPID", kGroupId).Set("OPCODE", code).Set("PASWORD", S(o["password"].get<std::string>()));
                pw.Execute();
            }
        }
        db::Statement gengo(tr, "INSERT INTO GENGO (GNAME,GSIGN,STARTDATE,YEAROFFSET) VALUES (:GNAME,:GSIGN,:STARTDATE,:YEAROFFSET)");
        struct Era { const char* name; const char* sign; Date start; };
        // YEAROFFSET is the era's start year less one, e.g. 2019 - 1 = 2018, so era year 1 falls
        // in 2019.
        for (const Era& e : {Era{"明治", "M", Date(1868, 9, 8)}, Era{"大正", "T", Date(1912, 7, 30)},
                             Era{"昭和", "S", Date(1926, 12, 25)}, Era{"平成", "H", Date(1989, 1, 8)},
                             Era{"令和", "R", Date(2019, 5, 1)}})
            gengo.Set("GNAME", S(e.name)).Set("GSIGN", e.sign).Set("STARTDATE", e.start)
                .Set("YEAROFFSET", e.start.Year() - 1).Execute();
        // The office text is one value of CRLF-separated NAME, JYUSHO and TEL lines, missing parts
        // empty.
        const json office = system.value("office", json::object());
        db::Statement sys(tr, "INSERT INTO SYSTEMINI (REC,RESERVE1,SSTR) VALUES (:REC,:RESERVE1,:SSTR)");
        sys.Set("REC", 10).Set("RESERVE1", 0)
            .Set("SSTR", S("NAME=" + office.value("name", std::string()) + "\r\nJYUSHO=" +
                           office.value("address", std::string()) + "\r\nTEL=" + office.value("tel", std::string())))
            .Execute();
        // REC 20 holds only the flag in RESERVE1; its text is NULL.
        sys.Set("REC", 20).Set("RESERVE1", system.value("everyoneAllData", false) ? 1 : 0).SetNull("SSTR").Execute();

        // The procedure creates the slots of the list; the loop drains every row it returns
        // without using them, and Close frees the statement before the UPDATE.
        db::Statement slots(tr, "SELECT REC FROM SP_DATALIST_INSERT(0,:PATH,:MAXCNT)");
        slots.Set("PATH", KeptPath(root.SysDir)).Set("MAXCNT", layout.DataListCapacity);
        while (slots.Fetch()) {
        }
        slots.Close();
        db::Statement up(tr,
                         "UPDATE DATALIST SET PASNAME=:PASNAME,ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU,DATATYPE=:DATATYPE,"
                         "CODETYPE=:CODETYPE,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,TANTOU=:TANTOU,VER_MAJOR=9,"
                         "VER_MINOR1=0,VER_MINOR2=0,VER_TEXT=:VER_TEXT,DATACODE=:DATACODE "
                         "WHERE GROUPID=10000 AND REC=:REC");
        // builders and root.Datasets were filled in the same order, so index i pairs each builder
        // with its own record and folder.
        for (std::size_t i = 0; i < builders.size(); ++i) {
            builders[i]->FillDataList(up, KeptPath(root.Datasets[i].Folder));
            up.Set("REC", root.Datasets[i].Record).Execute();
        }

        if (!places.empty()) {
            // The office's 100 places as the data selection first lays them
            // out, the described ones named, each with its numbered slots.
            const std::string sysDir = KeptPath(root.SysDir);
            db::Statement place(tr,
                                "INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH) VALUES(:REC,:ORDERKBN,:NAME,:PATH)");
            // All 100 rows, 0-99, are written once any place is described; ORDERKBN is the place
            // number plus one.
            for (int rec = 0; rec < 100; ++rec) {
                char number[8];
                std::snprintf(number, sizeof number, "%.2d", rec);
                const auto described = std::find_if(places.begin(), places.end(),
                                                    [&](const PlaceDescription& p) { return p.Rec == rec; });
                // Place 0 is the data system folder itself; each other place's path is that folder
                // with its two-digit number appended, matching the folders built above.
                const std::string path = rec == 0 ? sysDir : sysDir + number;
                std::string name = described != places.end() ? S(described->Name) : std::string();
                if (rec == 0) {
                    // Characters, not bytes: a continuation byte of UTF-8 adds none.
                    const std::string text = platform::SjisToUtf8(sysDir);
                    // E.g. "データ" is nine UTF-8 bytes but three characters.
                    const auto chars =
                        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
                    // Place 0 shows the folder itself as its name unless it exceeds 40 characters,
                    // when a fixed label is used instead.
                    name = chars > 40 ? S("標準の場所") : sysDir;
                }
                place.Set("REC", rec).Set("ORDERKBN", rec + 1).Set("NAME", name).Set("PATH", path).Execute();
            }
            // One prepared call serves every place; each is drained and closed before the next
            // binds.
            db::Statement placeSlots(tr, "SELECT REC FROM SP_DATALIST_INSERT(:PLACE,:PATH,:MAXCNT)");
            for (const PlaceDescription& p : places) {
                placeSlots.Set("PLACE", p.Rec).Set("PATH", KeptPath(p.Folder)).Set("MAXCNT", layout.DataListCapacity);
                while (placeSlots.Fetch()) {
                }
                placeSlots.Close();
            }
            db::Statement upEx(tr,
                               "UPDATE DATALIST_EX SET PASNAME=:PASNAME,ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU,"
                               "DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,"
                               "TANTOU=:TANTOU,VER_MAJOR=9,VER_MINOR1=0,VER_MINOR2=0,VER_TEXT=:VER_TEXT,"
                               "DATACODE=:DATACODE WHERE DATAPLACEREC=:PLACE AND GROUPID=10000 AND REC=:REC");
            // placeBuilders and root.PlaceDatasets were pushed together, so the same index pairs
            // them; skipped copies appear in neither.
            for (std::size_t i = 0; i < placeBuilders.size(); ++i) {
                const BuiltDataset& d = root.PlaceDatasets[i];
                placeBuilders[i]->FillDataList(upEx, KeptPath(d.Folder));
                upEx.Set("PLACE", d.Place).Set("REC", d.Record).Execute();
            }
        }
        tr.Commit();
    }
    att.Disconnect();
    return root;
}

json DemoSystemDescription() { return ParseDescription(EmbeddedText("system.json"), "system.json"); }

// Every embedded ".json" file but system.json is a data set description, in the order
// EmbeddedFiles lists them.
std::vector<json> DemoDatasetDescriptions() {
    std::vector<json> out;
    for (const auto& f : EmbeddedFiles()) {
        if (f.Name.size() > 5 && f.Name.substr(f.Name.size() - 5) == ".json" && f.Name != "system.json")
            out.push_back(ParseDescription(f.Content, f.Name));
    }
    return out;
}

// Builds the demo root under dir/appdata, then writes registry.ini beside it.
BuiltRoot BuildDemo(const fs::path& dir) {
    fs::create_directories(dir / "appdata");
    BuiltRoot root = BuildDataRoot(dir / "appdata", DemoSystemDescription(), DemoDatasetDescriptions());
    // Written atomically in Shift_JIS with CRLF line ends, from the embedded template.
    platform::WriteFileAtomic(dir / "registry.ini", CrlfSjis(EmbeddedText("registry.ini.in")));
    return root;
}

}  // namespace zr::refdb
