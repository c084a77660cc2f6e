/*
 * Reads and writes the data set's settings, kept as text in ACCREG, and its report settings in
 * MSD_HOUKOKU, turning each RegValue alternative into stored text and back through RegText and
 * RegFromText. ReadReg answers from a cache of every ACCREG row held in DM().AccReg and tagged
 * with the data-set connection count. WriteReg and DeleteReg drop that cache before they change
 * rows. The three ACCREG routines run through InDataTransaction, while ReadMsd starts and ends the
 * data transaction itself.
 */
#include "dataset/acc_registry.h"

#include <array>
#include <charconv>
#include <type_traits>

#include "dataset/data_module.h"
#include "core/numbers.h"
#include "platform/codec.h"

namespace zr::dataset {

using core::Amount;
using core::BoolToStr;
using core::CurrToStr;
using core::Date;
using core::DateToStr;
using core::StrToBool;
using core::StrToCurrDef;
using core::StrToDateDef;
using core::kDateLongYear;

namespace {

// The type names as the accounting application stores them, in RegType order.
constexpr std::array<std::string_view, 5> kTypeNamesUtf8 = {"文字", "論理", "日付", "整数", "金額"};

// Decimal digits with an optional sign and blanks around them; 0 for anything
// else, also for a number beyond the 64-bit range.
std::int64_t IntOrZero(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // A leading '+' is dropped because std::from_chars accepts a '-' but not a '+': " +42 "
    // becomes "42" and gives 42.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    // A number beyond the 64-bit range sets ec to result_out_of_range, and trailing text such as
    // "12a" leaves end after "12"; both cases give 0 below.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An all-blank text or a lone "+" arrives here empty and gives 0.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// Only half-width blanks are removed, so a padded "AB  " and an unpadded "AB" make the same cache
// key.
std::string WithoutTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Runs work inside the data set's transaction, starting and ending it only
// when none was active.
template <class Work>
auto InDataTransaction(Work&& work) {
    // The "ACCDAT" name selects the non-snapshot data transaction in AccTransaction.
    db::Transaction& transaction = AccTransaction("ACCDAT", false);
    db::OwnTransaction own(transaction);
    // The branch follows the work's return type, so one helper serves ReadReg, which returns its
    // text, as well as WriteReg and DeleteReg, which return nothing.
    if constexpr (std::is_void_v<decltype(work(transaction))>) {
        work(transaction);
        own.Commit();
    } else {
        auto result = work(transaction);
        own.Commit();
        return result;
    }
}

}  // namespace

// Any name other than exactly "ACCDEF" selects a data-set transaction, and the comparison is
// case-sensitive.
db::Transaction& AccTransaction(std::string_view databaseName, bool snapshot) {
    TDM& dm = DM();
    if (databaseName == "ACCDEF") return dm.IBTransactionDEF;
    return snapshot ? dm.IBTransactionDATSS : dm.IBTransactionDAT;
}

std::string RegTypeName(RegType type) {
    // The cast requires one of the five enumerators, whose values 0 to 4 index the array in the
    // same order.
    return platform::Utf8ToSjis(kTypeNamesUtf8[static_cast<std::size_t>(type)]);
}

// Each name is converted to Shift_JIS and compared byte for byte, and the first match decides.
std::optional<RegType> RegTypeFromName(std::string_view sjisName) {
    for (std::size_t i = 0; i < kTypeNamesUtf8.size(); ++i) {
        if (sjisName == platform::Utf8ToSjis(kTypeNamesUtf8[i])) return static_cast<RegType>(i);
    }
    return std::nullopt;
}

// std::visit picks the overload for the alternative the variant holds, so an int64 of -7 becomes
// "-7".
std::string RegText(const RegValue& value) {
    struct Visitor {
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(bool b) const { return BoolToStr(b); }
        std::string operator()(Date date) const { return DateToStr(kDateLongYear, date); }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(Amount amount) const { return CurrToStr(amount); }
    };
    return std::visit(Visitor{}, value);
}

RegValue RegFromText(RegType type, std::string_view text) {
    // Every enumerator returns inside the switch; the final return is reached only by a value
    // outside the enum, and it keeps the text unchanged.
    switch (type) {
        case RegType::Text: return std::string(text);
        case RegType::Bool: return StrToBool(text);
        case RegType::Date: return StrToDateDef(text);
        case RegType::Integer: return IntOrZero(text);
        case RegType::Amount: return StrToCurrDef(text);
    }
    return std::string(text);
}

RegValue ReadReg(std::string_view group, std::string_view code, RegType type, const RegValue& def) {
    const std::string text = InDataTransaction([&](db::Transaction& transaction) {
        TDM& dm = DM();
        // A cache built under a different connection count, or no cache at all, is rebuilt from
        // all rows before the lookup.
        const unsigned connection = dm.IBDatabaseDAT.ConnectionCount();
        if (!dm.AccReg || dm.AccReg->Connection != connection) {
            // Every setting in one query: on a server a query per setting
            // costs a round trip each.
            TDM::TAccRegCache cache;
            cache.Connection = connection;
            db::Statement query(transaction, "SELECT AGROUP,ACODE,ATEXT FROM ACCREG");
            while (query.Fetch())
                cache.Text.emplace(std::pair(WithoutTrailingBlanks(query.AsString("AGROUP")),
                                             WithoutTrailingBlanks(query.AsString("ACODE"))),
                                   query.AsString("ATEXT"));
            dm.AccReg = std::move(cache);
        }
        // The key is trimmed like the cached keys, but the insert below stores group and code as
        // the caller gave them.
        const auto key = std::pair(WithoutTrailingBlanks(std::string(group)), WithoutTrailingBlanks(std::string(code)));
        if (auto it = dm.AccReg->Text.find(key); it != dm.AccReg->Text.end()) return it->second;
        const std::string defText = RegText(def);
        db::Statement insert(transaction,
                             "INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
        // The row gets the type the caller asked for and def's text, so an int64 default of 0 is
        // stored as "0".
        insert.Set("AGROUP", group).Set("ACODE", code).Set("ATYPE", RegTypeName(type)).Set("ATEXT", defText);
        try {
            insert.Execute();
        } catch (const db::FbError& e) {
            // Another program reading the same data set stored the setting
            // at the same moment (two exports of one data set at once): it
            // is there now, and this reading takes the default as well.
            if (!db::ConcurrentWrite(e)) throw;
        }
        // Kept only once the insert is committed (a rolled-back one is read
        // again next time).
        dm.AccReg.reset();
        // Def's text is returned whether this insert stored it or a concurrent one did.
        return defText;
    });
    // An empty stored text is read as one blank: Text gives " " and Integer trims it to nothing,
    // which gives 0.
    return RegFromText(type, text.empty() ? std::string_view(" ") : std::string_view(text));
}

void WriteReg(std::string_view group, std::string_view code, RegType type, const RegValue& value) {
    // The cache is dropped first, so the next ReadReg reloads every row instead of serving the old
    // text.
    DM().AccReg.reset();
    InDataTransaction([&](db::Transaction& transaction) {
        // Update or insert follows the row count, so an existing row keeps its stored ATYPE and
        // only ATEXT changes; the match here uses group and code untrimmed.
        std::int64_t count = 0;
        {
            db::Statement query(transaction,
                                "SELECT COUNT(AGROUP) AS RECCNT FROM ACCREG\n"
                                "WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
            query.Set("AGROUP", group).Set("ACODE", code);
            // No fetched row leaves count at 0, and the setting is then inserted.
            if (query.Fetch()) count = query.AsInt("RECCNT");
        }
        if (count > 0) {
            db::Statement update(transaction,
                                 "UPDATE ACCREG SET ATEXT=:ATEXT\n"
                                 "WHERE AGROUP=:AGROUP AND ACODE=:ACODE");
            update.Set("ATEXT", RegText(value)).Set("AGROUP", group).Set("ACODE", code);
            update.Execute();
        } else {
            db::Statement insert(transaction,
                                 "INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT)\n"
                                 "VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
            insert.Set("AGROUP", group).Set("ACODE", code).Set("ATYPE", RegTypeName(type)).Set("ATEXT", RegText(value));
            insert.Execute();
        }
    });
}

void DeleteReg(std::string_view group, std::string_view code) {
    // The cache is dropped even when no row matches; deleting an absent row changes nothing.
    DM().AccReg.reset();
    InDataTransaction([&](db::Transaction& transaction) {
        db::Statement erase(transaction,
                            "DELETE FROM ACCREG\n"
                            "WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
        erase.Set("AGROUP", group).Set("ACODE", code);
        erase.Execute();
    });
}

// ReadMsd uses no cache, so every call queries the table.
RegValue ReadMsd(std::string_view group, std::string_view code, RegType type, const RegValue& def) {
    const std::string defText = RegText(def);
    // The starting text is def's text, or " " when that text is empty; an empty Text default
    // therefore reads as " ".
    std::string text = defText.empty() ? std::string(" ") : defText;
    db::Transaction& transaction = AccTransaction("ACCDAT", false);
    // The transaction is started only if none is active, but the commit below ends any active one.
    if (!transaction.InTransaction()) transaction.Start();
    try {
        bool found = false;
        {
            db::Statement query(transaction,
                                "SELECT MDTEXT1 FROM MSD_HOUKOKU WHERE MDGROUP=:MDGROUP AND MDCODE=:MDCODE ");
            query.Set("MDGROUP", group).Set("MDCODE", code);
            if (query.Fetch()) {
                found = true;
                std::string stored = query.AsString("MDTEXT1");
                // A stored empty MDTEXT1 keeps the default text instead of reading as a blank.
                if (!stored.empty()) text = std::move(stored);
            }
        }
        if (!found) {
            db::Statement insert(transaction,
                                 "INSERT INTO MSD_HOUKOKU(MDGROUP,MDCODE,MDTYPE,MDTEXT1) "
                                 "VALUES(:MDGROUP,:MDCODE,:MDTYPE,:MDTEXT1)");
            insert.Set("MDGROUP", group).Set("MDCODE", code).Set("MDTYPE", RegTypeName(type)).Set("MDTEXT1", defText);
            // The row stores def's own text, even an empty one, while this call returns " " in
            // that case.
            insert.Execute();
        }
        // The report settings are read once per use; whoever opened the
        // transaction gets it back ended.
        if (transaction.InTransaction()) transaction.Commit();
    } catch (...) {
        // Any active transaction is rolled back here, including one the caller opened, and the
        // original exception is then passed on.
        if (transaction.InTransaction()) transaction.Rollback();
        throw;
    }
    return RegFromText(type, text);
}

}  // namespace zr::dataset
