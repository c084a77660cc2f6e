#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"

namespace zr::core {

// Fiscal calendar of a data set: the 16-period year (periods 4, 8, 12 and 16
// close the quarters, 16 being the year-end settlement), closing days other
// than the calendar month end, and Japanese era dates.
//
// Closing day (the data set's SIME): 1-28 = the accounting month ends on that
// day of the calendar month; 99 = it ends on the month's last day; any other
// value = no closing-day shift.
inline constexpr int kClosingMonthEnd = 99;

// One era. Names are Shift_JIS bytes, as the system database delivers them.
struct TGengoRec {
    std::string Name;       // e.g. 平成
    std::string ShortName;  // e.g. "H"
    Date StartDate;         // first day of the era
    std::int32_t StartYear = 0;  // Gregorian year of StartDate
};

// Eras, newest first.
using TGengoArray = std::vector<TGengoRec>;

// The process-wide era table. The data module loads it from the system
// database's GENGO table after log-on; InitGengo fills it when that yields
// nothing. Used from the user-interface thread only.
TGengoArray& GengoTable();
void SetGengoTable(TGengoArray table);

// The four built-in eras (平成, 昭和, 大正, 明治), newest first, each start
// year derived from its start date. 令和 and later eras come from the database.
TGengoArray BuiltInGengo();
// Replaces the era table with the built-in eras.
void InitGengo();

// A date in era form. Names are Shift_JIS bytes; Year is the era year, or the
// Gregorian year when no era applies.
struct TWarekiRec {
    std::string GengoName;
    std::string GengoShort;
    std::int16_t Year = 0;
    std::int16_t Month = 0;
    std::int16_t Day = 0;
};

// The era date of a date; returns its day. The era is the newest one of the
// table that started on or before the date; a date before the oldest era keeps
// the oldest era with an era year of 0 or less. Dates up to 30 December 1899
// (the accounting data's day 0 and before) and tables without names give the
// Gregorian year and no era. No date gives an empty record and 0.
std::int16_t DateToWareki(TWarekiRec& rec, Date date, const TGengoArray& table = GengoTable());

// The date of an era date. The era is found by name or by short name (newest
// first); an era missing from the table gives the year 1899 whatever the era
// year. No date when both names are empty or the day does not exist.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
Date WarekiToDate(const TWarekiRec& rec, const TGengoArray& table = GengoTable());

// Period number (1-16) of a 0-based fiscal month index: 0-2 -> 1-3, 3-5 -> 5-7,
// 6-8 -> 9-11, 9-11 -> 13-15; -1 for any other index.
int PeriodOfMonthIndex(int monthIndex);

// Number of periods before fiscal month 1-12 (closing periods included):
// 1 -> 0, 4 -> 4, 12 -> 14; 0 for any other month.
int PeriodsBeforeMonth(int month);

// Leap year by the Gregorian rule; false for years outside 1-9999.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
bool IsLeapYearSafe(int year);

// The date moved by whole days; no date stays no date.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
Date AddDays(int days, Date date);

// The date moved by whole months; the day is kept unless the target month is
// shorter, then it is the month's last day. No date stays no date.
Date AddMonths(int months, Date date);

// The closing day of the accounting month that holds the date, moved by
// months. A day after the closing day belongs to the next calendar month's
// accounting month. For a closing day outside 1-28 and not 99 the date itself
// is returned, unmoved. No date stays no date.
Date ClosingDate(int months, int closingDay, Date date);

// Accounting months from earlier to later (negative when later is earlier),
// each date first taken to its closing day. No date counts as 30 December 1899,
// the accounting data's day 0.
int MonthsBetween(int closingDay, Date later, Date earlier);

// The 1-based month of the date in a fiscal year that starts on start; -1 when
// the date lies before start or more than twelve months after it.
int MonthNoInYear(int closingDay, Date date, Date start);

// The period (1-16) for a date range within the fiscal year that starts on
// start, taking the earlier month of dateA and dateB. With settlement 1 the
// closing period after the month is meant: only for a quarter's last month
// (and 16 whenever dateA equals dateB). -1 when the month is outside the year.
int PeriodNoOfDate(int closingDay, int settlement, Date dateA, Date dateB, Date start);

// Day of month; 0 for no date.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
int DayOf(Date date);

// The date of a six-digit text YYMMDD, the year being YY + yearOffset (1988
// turns a 平成 year into a Gregorian one). No date for any other text or an
// impossible day.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
Date YYMMDDToDate(std::string_view text, int yearOffset);

// Date texts. Texts with era names are Shift_JIS bytes; formats, too, are
// Shift_JIS.
// eraDisplay is the operator's option to show dates with the Japanese era.
// No date formats as "".

// "start ～ end", each "yyyy/mm/dd", or with the era "H 31/04/30" (era short
// name, era year, month, day).
std::string PeriodRangeText(Date start, Date end, bool eraDisplay);
// A date in one of the application's numeric styles ("yyyy/mm/dd", "yy/m/d",
// "yy2/mm/dd", ...). With the era the era part is empty (eraKind 0, the
// result trimmed), the era name (1) or its short name (2; 3 without any blank).
// Other formats are formatted with the format's own y, m and d letters.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string FormatDateStyled(std::string_view format, int eraKind, Date date, bool eraDisplay);
// The same for the Japanese styles ("yyyy年mm月dd日", "yy年 m月", ...).
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string FormatDateStyledJa(std::string_view format, int eraKind, Date date, bool eraDisplay);
// The date in a format of y, m and d letters, any case ("yyyy/mm/dd", "yy.m.d"):
// one or two y give the two-digit year, more the four-digit one; one m or d
// gives the number as is, more give two digits. Text in quotes and any other
// byte (Shift_JIS double-byte characters whole) is copied.
std::string FormatDateText(std::string_view format, Date date);

}  // namespace zr::core
