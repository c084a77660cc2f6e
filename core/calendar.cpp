#include "core/calendar.h"

#include <algorithm>
#include <utility>

namespace zr::core {

namespace {

using namespace std::chrono;

// Day 0 of the accounting data (30 December 1899). Dates up to it have no era
// form, and month counts take no date as this day.
constexpr Date kDayZero(1899, 12, 30);

// Year and 0-based month of a running month count (year * 12 + month - 1).
std::pair<int, int> SplitMonthCount(int count) {
    int year = count >= 0 ? count / 12 : -((-count + 11) / 12);
    return {year, count - year * 12};
}

int LastDayOfMonth(int year, int month1) {
    return int(unsigned(year_month_day_last(std::chrono::year(year),
                                            month_day_last(std::chrono::month(unsigned(month1))))
                            .day()));
}

bool ShiftsClosing(int closingDay) {
    return (closingDay >= 1 && closingDay <= 28) || closingDay == kClosingMonthEnd;
}

}  // namespace

TGengoArray& GengoTable() {
    static TGengoArray table;
    return table;
}

void SetGengoTable(TGengoArray table) { GengoTable() = std::move(table); }

TGengoArray BuiltInGengo() {
    // Names in Shift_JIS: 平成, 昭和, 大正, 明治.
    struct Builtin {
        const char* name;
        const char* shortName;
        Date start;
    };
    static constexpr Builtin kEras[] = {
        {"\x95\xBD\x90\xAC", "H", Date(1989, 1, 8)},
        {"\x8F\xBA\x98\x61", "S", Date(1926, 12, 25)},
        {"\x91\xE5\x90\xB3", "T", Date(1912, 7, 30)},
        {"\x96\xBE\x8E\xA1", "M", Date(1868, 9, 8)},
    };
    TGengoArray table;
    for (const Builtin& e : kEras) table.push_back({e.name, e.shortName, e.start, e.start.Year()});
    return table;
}

void InitGengo() { SetGengoTable(BuiltInGengo()); }

std::int16_t DateToWareki(TWarekiRec& rec, Date date, const TGengoArray& table) {
    rec = TWarekiRec{};
    if (!date) return 0;
    const int year = date.Year();
    if (date > kDayZero) {
        // Each era passed on the way sets the record, so a date before the
        // oldest era keeps that era with a year of 0 or less.
        for (const TGengoRec& g : table) {
            if (g.Name.empty()) break;
            rec.GengoName = g.Name;
            rec.GengoShort = g.ShortName;
            rec.Year = std::int16_t(year - g.StartYear + 1);
            if (g.StartDate <= date) break;
        }
    }
    if (rec.GengoName.empty()) rec.Year = std::int16_t(year);
    rec.Month = std::int16_t(date.Month());
    rec.Day = std::int16_t(date.Day());
    return rec.Day;
}

Date WarekiToDate(const TWarekiRec& rec, const TGengoArray& table) {
    if (rec.GengoName.empty() && rec.GengoShort.empty()) return Date();
    int year = 1899;
    for (const TGengoRec& g : table) {
        // An empty name on either side matches nothing: a record given only by
        // its short name must not land on an era row whose name is blank.
        const bool byName = !rec.GengoName.empty() && g.Name == rec.GengoName;
        const bool byShort = !rec.GengoShort.empty() && g.ShortName == rec.GengoShort;
        if (byName || byShort) {
            year = g.StartYear + rec.Year - 1;
            break;
        }
    }
    return Date::FromYmd(year, rec.Month, rec.Day);
}

int PeriodOfMonthIndex(int monthIndex) {
    if (monthIndex < 0 || monthIndex > 11) return -1;
    return monthIndex + monthIndex / 3 + 1;  // one closing period after every quarter
}

int PeriodsBeforeMonth(int month) {
    if (month < 1 || month > 12) return 0;
    return PeriodOfMonthIndex(month - 1) - 1;
}

bool IsLeapYearSafe(int year) {
    if (year < 1 || year > 9999) return false;
    return std::chrono::year(year).is_leap();
}

Date AddDays(int days, Date date) {
    if (!date) return date;
    return Date(date.Days() + std::chrono::days(days));
}

Date AddMonths(int months, Date date) {
    if (!date) return date;
    auto [y, m0] = SplitMonthCount(date.Year() * 12 + date.Month() - 1 + months);
    const int day = std::min(date.Day(), LastDayOfMonth(y, m0 + 1));
    return Date(y, unsigned(m0 + 1), unsigned(day));
}

Date ClosingDate(int months, int closingDay, Date date) {
    if (!date || !ShiftsClosing(closingDay)) return date;
    int count = date.Year() * 12 + date.Month() - 1;
    // A day after the closing day is booked in the next accounting month.
    if (closingDay != kClosingMonthEnd && date.Day() > closingDay) ++count;
    auto [y, m0] = SplitMonthCount(count + months);
    const int day = closingDay == kClosingMonthEnd ? LastDayOfMonth(y, m0 + 1) : closingDay;
    return Date(y, unsigned(m0 + 1), unsigned(day));
}

int MonthsBetween(int closingDay, Date later, Date earlier) {
    const Date a = ClosingDate(0, closingDay, later ? later : kDayZero);
    const Date b = ClosingDate(0, closingDay, earlier ? earlier : kDayZero);
    return (a.Year() - b.Year()) * 12 + (a.Month() - b.Month());
}

int MonthNoInYear(int closingDay, Date date, Date start) {
    const int diff = MonthsBetween(closingDay, date, start);
    return (diff < 0 || diff > 11) ? -1 : diff + 1;
}

int PeriodNoOfDate(int closingDay, int settlement, Date dateA, Date dateB, Date start) {
    if (settlement == 1 && dateA == dateB) return 16;
    const int g = std::min(MonthsBetween(closingDay, dateB, start), MonthsBetween(closingDay, dateA, start));
    if (g < 0 || g > 11) return -1;
    // The settlement period follows only the last month of a quarter.
    const bool closing = settlement == 1 && g % 3 == 2;
    return PeriodOfMonthIndex(g) + (closing ? 1 : 0);
}

int DayOf(Date date) { return date ? date.Day() : 0; }

Date YYMMDDToDate(std::string_view text, int yearOffset) {
    if (text.size() != 6) return Date();
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const char hi = text[2 * i], lo = text[2 * i + 1];
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return Date();
        v[i] = (hi - '0') * 10 + (lo - '0');
    }
    return Date::FromYmd(v[0] + yearOffset, v[1], v[2]);
}

}  // namespace zr::core
