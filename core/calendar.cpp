#include "core/calendar.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "core/text.h"
#include "platform/codec.h"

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

// "～" in Shift_JIS (code page 932).
constexpr std::string_view kWaveDash = "\x81\x60";

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return n < 0 ? std::string() : std::string(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

// A format with a string and up to three numbers, the format itself chosen at
// run time from the tables below.
std::string FmtDyn(const std::string& format, const std::string& s, int a, int b, int c) {
    char buf[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    int n = std::snprintf(buf, sizeof buf, format.c_str(), s.c_str(), a, b, c);
#pragma GCC diagnostic pop
    return n < 0 ? std::string() : std::string(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

std::string EraPart(const TWarekiRec& w, int eraKind) {
    if (eraKind == 1) return w.GengoName;
    if (eraKind == 2 || eraKind == 3) return w.GengoShort;
    return {};
}

// Era kind 0 shows no era, so the blank before the year goes; kind 3 is the
// compact form without any blank.
std::string FinishEraText(std::string text, int eraKind) {
    if (eraKind == 0) return std::string(Trim(text));
    if (eraKind == 3) return RemoveBlanks(text);
    return text;
}

bool OneOf(std::string_view s, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// One numeric style: the formats that select it, printf formats with the era
// (era text, era year, month, day) and without it (year, month, day);
// twoDigitYear gives the plain format the year modulo 100. An empty plain
// format leaves the style to FormatDateText.
struct DateStyle {
    std::vector<std::string> keys;
    std::string eraFormat;
    std::string plainFormat;
    bool twoDigitYear = false;
};

// The Japanese styles with their keys and formats converted to Shift_JIS once.
const std::vector<DateStyle>& JaStyles() {
    static const std::vector<DateStyle> styles = [] {
        struct Row {
            std::initializer_list<const char*> keys;
            const char* eraFormat;
            const char* plainFormat;
            bool twoDigitYear;
        };
        const Row rows[] = {
            {{"yyyy年mm月dd日", "yy年mm月dd日"}, "%s %.2d年%.2d月%.2d日", "", false},
            {{"yyyy年mm月", "yy年mm月"}, "%s %.2d年%.2d月", "", false},
            {{"yyyy年", "yy年"}, "%s %.2d年", "", false},
            {{"yyyy年m月d日"}, "%s %2d年%2d月%2d日", "%4d年%2d月%2d日", false},
            {{"yy年m月d日", "y年m月d日"}, "%s %2d年%2d月%2d日", "%2d年%2d月%2d日", true},
            {{"yyyy年m月"}, "%s %2d年%2d月", "%4d年%2d月", false},
            {{"yy年m月", "y年m月"}, "%s %2d年%2d月", "%.2d年%2d月", true},
            {{"y", "y年"}, "%s %2d年", "", false},
            {{"yyyy年 m月 d日"}, "%s %2d年 %d月 %d日", "%4d年 %d月 %d日", false},
            {{"yy年 m月 d日", "y年 m月 d日"}, "%s %2d年 %d月 %d日", "%.2d年 %d月 %d日", true},
            {{"yyyy年 m月"}, "%s %2d年 %d月", "%4d年 %d月", false},
            {{"yy年 m月", "y年 m月"}, "%s %2d年 %d月", "%.2d年 %d月", true},
        };
        std::vector<DateStyle> out;
        for (const Row& r : rows) {
            DateStyle s;
            for (const char* k : r.keys) s.keys.push_back(platform::Sjis(k));
            s.eraFormat = platform::Sjis(r.eraFormat);
            s.plainFormat = platform::Sjis(r.plainFormat);
            s.twoDigitYear = r.twoDigitYear;
            out.push_back(std::move(s));
        }
        return out;
    }();
    return styles;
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

// Date texts

std::string PeriodRangeText(Date start, Date end, bool eraDisplay) {
    auto one = [eraDisplay](Date d) -> std::string {
        if (!d) return {};
        if (!eraDisplay) return FormatDateText("yyyy/mm/dd", d);
        TWarekiRec w;
        DateToWareki(w, d);
        return Fmt("%s %.2d/%.2d/%.2d", w.GengoShort.c_str(), w.Year, w.Month, w.Day);
    };
    return one(start) + " " + std::string(kWaveDash) + " " + one(end);
}

std::string FormatDateStyled(std::string_view format, int eraKind, Date date, bool eraDisplay) {
    if (!date) return {};
    const int y = date.Year(), m = date.Month(), d = date.Day(), y2 = y % 100;
    if (!eraDisplay) {
        if (format == "yyyy/m/d") return Fmt("%4d/%2d/%2d", y, m, d);
        if (OneOf(format, {"yy/m/d", "y/m/d"})) return Fmt("%2d/%2d/%2d", y2, m, d);
        if (format == "yyyy/m") return Fmt("%4d/%2d", y, m);
        if (OneOf(format, {"yy/m", "y/m/"})) return Fmt("%2d/%2d", y2, m);
        if (format == "yy2/mm/dd") return FormatDateText("yy/mm/dd", date);
        return FormatDateText(format, date);
    }
    TWarekiRec w;
    DateToWareki(w, date);
    const std::string era = EraPart(w, eraKind);
    const char* e = era.c_str();
    const int ey = w.Year;
    std::string text;
    if (OneOf(format, {"yyyy/mm/dd", "yy/mm/dd"}))
        text = Fmt("%s %.2d/%.2d/%.2d", e, ey, m, d);
    else if (OneOf(format, {"yyyy/mm", "yy/mm"}))
        text = Fmt("%s %.2d/%.2d", e, ey, m);
    else if (OneOf(format, {"yyyy", "yy"}))
        text = Fmt("%s %.2d", e, ey);
    else if (OneOf(format, {"yyyy/m/d", "yy/m/d", "y/m/d"}))
        text = Fmt("%s %2d/%2d/%2d", e, ey, m, d);
    else if (OneOf(format, {"yyyy/m", "yy/m", "y/m"}))
        text = Fmt("%s %2d/%2d", e, ey, m);
    else if (format == "y")
        text = Fmt("%s %2d", e, ey);
    else if (format == "yy2/mm/dd")
        text = Fmt("%s%.2d/%.2d/%.2d", e, ey, m, d);
    else
        return FormatDateText(format, date);
    return FinishEraText(std::move(text), eraKind);
}

std::string FormatDateStyledJa(std::string_view format, int eraKind, Date date, bool eraDisplay) {
    if (!date) return {};
    const int y = date.Year(), m = date.Month(), d = date.Day();
    for (const DateStyle& style : JaStyles()) {
        if (std::find(style.keys.begin(), style.keys.end(), format) == style.keys.end()) continue;
        if (eraDisplay) {
            TWarekiRec w;
            DateToWareki(w, date);
            return FinishEraText(FmtDyn(style.eraFormat, EraPart(w, eraKind), w.Year, m, d), eraKind);
        }
        if (style.plainFormat.empty()) break;
        // The plain formats have no era text: drop the "%s" argument by
        // formatting "%s" + format with an empty string.
        return FmtDyn("%s" + style.plainFormat, "", style.twoDigitYear ? y % 100 : y, m, d);
    }
    return FormatDateText(format, date);
}

std::string FormatDateText(std::string_view format, Date date) {
    if (!date) return {};
    const int y = date.Year(), m = date.Month(), d = date.Day();
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const unsigned char uc = static_cast<unsigned char>(c);
        if (IsLeadByte(uc) && i + 1 < format.size()) {
            out.append(format.substr(i, 2));  // a double-byte character, never read as letters
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            const size_t close = format.find(c, i + 1);
            const size_t stop = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, stop - i - 1));
            i = stop == format.size() ? stop : stop + 1;
            continue;
        }
        const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (lower != 'y' && lower != 'm' && lower != 'd') {
            out += c;
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < format.size() && (format[i + run] | 0x20) == lower) ++run;
        i += run;
        if (lower == 'y')
            out += run <= 2 ? Fmt("%.2d", y % 100) : Fmt("%.4d", y);
        else
            out += Fmt(run == 1 ? "%d" : "%.2d", lower == 'm' ? m : d);
    }
    return out;
}

}  // namespace zr::core
