/*
 * Keeps the process-wide table of fixed group codes for the active layout, answers the layout
 * queries from it, clears table rows, and reads in-memory records column by column. SetCodeTable
 * rebuilds the whole table through MakeCodeTable. Every other lookup reads whatever table was last
 * set, which is the ordinary layout until then. TMemoryRecords walks its records with a cursor. It
 * converts each stored variant to the type the caller asks for, so a column reads as text, integer
 * or amount whatever it was stored as.
 */
#include "ledger/trial_balance.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "core/numbers.h"

namespace zr::ledger {

using core::Amount;
using core::CurrToStr;
using core::StrToCurrDef;
using core::TQSORT;
using core::TQSortEntry;

namespace {

// Group codes the statement store compares with, in the ordinary layout.
constexpr const char* kOrdinaryCodes[] = {
    "1100", "1130", "1180", "1200", "1280", "1300", "1310", "1380", "1390", "1400", "1410", "1580", "1600",
    "1680", "1700", "1710", "1780", "1790", "1800", "1880", "1900", "2100", "2180", "2200", "2280", "2300",
    "2380", "2800", "3100", "3150", "3200", "3220", "3270", "3280", "3300", "3380", "3320", "3330", "3340",
    "3400", "3410", "3480", "3500", "3580", "3600", "3680", "3800", "3900", "4100", "4110", "4800", "5100",
    "5200", "5210", "5250", "5300", "5400", "5510", "5520", "5530", "5580", "5600", "5680", "5700", "5780",
    "5810", "5820", "5880", "5900", "6100", "6180", "6200", "7100", "7180", "7200", "7280", "7300", "8100",
    "8180", "8200", "8280", "8290", "8300", "8400", "9900"};

// Codes only the facility layout's chart has.
constexpr const char* kFacilityOnlyCodes[] = {
    "3450", "3460", "3470", "4115", "4180", "4215", "4280", "4315", "4380", "4480", "6110", "6120", "6130",
    "6210", "6220", "6230", "6280", "6310", "6380", "6410", "6480", "6510", "6580", "6610", "6680", "6710",
    "6780", "6810", "6880", "6900", "6950", "8300", "9280", "9380", "9480", "9580", "9600"};

constexpr const char* kUnusedCode = "****";

// The layout chosen for the opened data set; follows the data module's
// connection, so it is process-wide like the data set itself.
struct CodeTableState {
    bool facility = false;
    std::map<std::string, std::string, std::less<>> slots;
    std::array<std::string, 6> markers;
    std::array<std::string, 2> costMarkers;
    // Matches MakeCodeTable(false), the table in use before any SetCodeTable call.
    int totalCount = 46;
};

CodeTableState MakeCodeTable(bool facility) {
    CodeTableState s;
    s.facility = facility;
    // The ordinary codes are written after the facility-only ones, so "8300", which is in both
    // lists, keeps itself in the ordinary layout instead of becoming "****". For example, "3450"
    // gives "****" in the ordinary layout and "3450" in the facility layout.
    for (const char* c : kFacilityOnlyCodes) s.slots[c] = facility ? c : kUnusedCode;
    for (const char* c : kOrdinaryCodes) s.slots[c] = c;
    if (facility) {
        // These two replacements come last so that they overwrite the identity entries the
        // ordinary loop has just written.
        s.slots["8290"] = "8300";
        s.slots["8400"] = "9280";
    }
    s.markers = {"1900", "2800", "3800", "3900", facility ? "9600" : "8400", "7300"};
    s.costMarkers = facility ? std::array<std::string, 2>{kUnusedCode, kUnusedCode}
                             : std::array<std::string, 2>{"5510", "5820"};
    s.totalCount = facility ? 53 : 46;
    return s;
}

CodeTableState& CodeTable() {
    // Until SetCodeTable runs, every lookup sees the ordinary layout.
    static CodeTableState state = MakeCodeTable(false);
    return state;
}

const TMemoryRecords::Value* FindIn(const TMemoryRecords::Record& r, std::string_view column) {
    auto it = r.find(column);
    return it == r.end() ? nullptr : &it->second;
}

}  // namespace

int GetBalanceRowCount() { return CodeTable().facility ? kFacilityRowCount : kOrdinaryRowCount; }

// Replaces the whole state, so no slot, marker or total count of the previous layout survives.
void SetCodeTable(bool facility) { CodeTable() = MakeCodeTable(facility); }

bool FacilityLayoutActive() { return CodeTable().facility; }

// For example, n = 50 gives 0 in the ordinary layout (46 totals) and 50 in the facility layout (53
// totals).
int TotalRowIndex(int n) {
    // Both layouts number their totals by ARRAYNUM, so total n is row n.
    return n >= 1 && n <= CodeTable().totalCount ? n : 0;
}

std::string GroupCode(std::string_view slot) {
    const auto& slots = CodeTable().slots;
    auto it = slots.find(slot);
    return it == slots.end() ? kUnusedCode : it->second;
}

const std::array<std::string, 6>& MarkerCodes() { return CodeTable().markers; }
const std::array<std::string, 2>& CostReportMarkerCodes() { return CodeTable().costMarkers; }

namespace detail {
void ForwardToFacilityLayout(const char* operation) {
    throw std::runtime_error(std::string(kFacilityLayoutMissing) + "(" + operation + ")");
}
}  // namespace detail

void ClearBalanceRow(TBALANCE& row) { row = TBALANCE{}; }

void InitBalanceRows(TBalanceRows& rows, int lastRow, TQSORT& keys) {
    // The rows and the keys are clamped separately. A lastRow of 600 over 500 rows clears rows
    // 0-499, and a negative lastRow touches nothing.
    const int lastClear = std::min(lastRow, int(rows.size()) - 1);
    for (int i = 0; i <= lastClear; ++i) ClearBalanceRow(rows[std::size_t(i)]);
    const int lastKey = std::min(lastRow, int(keys.size()) - 1);
    for (int i = 0; i <= lastKey; ++i) keys[std::size_t(i)] = TQSortEntry{std::string(kFillerKey), i};
}

const TMemoryRecords::Value* TMemoryRecords::Find(std::string_view column) const {
    // pos_ starts at the largest size_t, and Next wraps it to 0. Before the first Next and after
    // the last one, no record is current, so every column reads as missing.
    if (pos_ >= records_.size()) return nullptr;
    return FindIn(records_[pos_], column);
}

bool TMemoryRecords::Has(std::string_view column) const { return Find(column) != nullptr; }

std::string TMemoryRecords::Text(std::string_view column) const {
    const Value* v = Find(column);
    if (!v) return {};
    if (auto s = std::get_if<std::string>(v)) return *s;
    if (auto i = std::get_if<std::int64_t>(v)) return std::to_string(*i);
    return CurrToStr(std::get<Amount>(*v));
}

std::int64_t TMemoryRecords::Int(std::string_view column) const {
    const Value* v = Find(column);
    if (!v) return 0;
    if (auto i = std::get_if<std::int64_t>(v)) return *i;
    // Text that holds no number reads as 0, because strtoll returns 0 when nothing converts.
    if (auto s = std::get_if<std::string>(v)) return std::strtoll(s->c_str(), nullptr, 10);
    return std::get<Amount>(*v).Yen();
}

Amount TMemoryRecords::Money(std::string_view column) const {
    const Value* v = Find(column);
    if (!v) return {};
    if (auto a = std::get_if<Amount>(v)) return *a;
    // An integer column is taken as whole yen, not as amount units, matching Int, which reads an
    // amount back through Yen().
    if (auto i = std::get_if<std::int64_t>(v)) return Amount::FromYen(*i);
    return StrToCurrDef(std::get<std::string>(*v));
}

}  // namespace zr::ledger
