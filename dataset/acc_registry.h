#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "db/firebird.h"
#include "core/amount.h"
#include "core/date.h"

namespace zr::dataset {

// The transaction that query objects of a database run on: the system
// transaction for "ACCDEF"; for any other name the data set's transaction, or
// its snapshot transaction when snapshot is set. Statements are created on the
// returned transaction (db::Statement), which must be active when they run.
db::Transaction& AccTransaction(std::string_view databaseName, bool snapshot);

// The value types of the data set's settings (tables ACCREG and MSD_HOUKOKU).
// The order matches the alternatives of RegValue.
enum class RegType { Text, Bool, Date, Integer, Amount };

// A setting's value. Text is Shift_JIS bytes; Amount in ten-thousandths of a
// yen.
using RegValue = std::variant<std::string, bool, core::Date, std::int64_t, core::Amount>;

template <RegType T>
using RegValueOf = std::variant_alternative_t<static_cast<std::size_t>(T), RegValue>;

// The type name stored in ATYPE / MDTYPE, as Shift_JIS bytes: "文字", "論理",
// "日付", "整数", "金額".
std::string RegTypeName(RegType type);
// The type of a stored type name (Shift_JIS); none for any other name.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::optional<RegType> RegTypeFromName(std::string_view sjisName);

// The stored text of a value: a string as it is, "TRUE"/"FALSE", "yyyy/mm/dd"
// ("" for no date), decimal digits, or the amount in yen as currency text
// ("1234.5").
std::string RegText(const RegValue& value);
// A stored text read back as the type: the text; true for "TRUE" in any letter
// case; the date, or no date when the text is not one; the integer, or 0 when
// the text is not one; the amount in yen, or 0 when the text is not a number.
RegValue RegFromText(RegType type, std::string_view text);

// Group and code of a setting are Shift_JIS bytes. These run on the data
// set's transaction: one started here is committed here, or rolled back on a
// database error, which is passed on (db::FbError); a transaction the caller
// opened is left to the caller.

// The setting of (group, code) in ACCREG, read as `type` (the type the caller
// asks for, not the stored one). A missing setting is created with `type` and
// the text of `def`, and that text is read back. An empty text reads as one
// blank: " " for text, 0 or no date otherwise.
RegValue ReadReg(std::string_view group, std::string_view code, RegType type, const RegValue& def);

template <RegType T>
RegValueOf<T> ReadRegAs(std::string_view group, std::string_view code, const RegValue& def) {
    return std::get<RegValueOf<T>>(ReadReg(group, code, T, def));
}

// Stores the text of value under (group, code): updates the text of an
// existing setting (its stored type stays), or creates the setting with
// `type`.
// Not called by the programs, which only read settings; kept for the settings dialogs.
void WriteReg(std::string_view group, std::string_view code, RegType type, const RegValue& value);

// Removes the setting; nothing happens when it does not exist.
// Not called by the programs, which only read settings; kept for the settings dialogs.
void DeleteReg(std::string_view group, std::string_view code);

// The report setting of (group, code) in MSD_HOUKOKU, read as `type`. A
// missing setting is created with `type` and the text of `def`; a stored empty
// text gives the default. An empty default reads as one blank.
//
// The report settings end the data set's transaction whenever one is active
// at the end, also one the caller opened: committed after reading, rolled back
// on a database error (which is passed on).
// Not called by the programs; kept for the report settings of the print dialogs.
RegValue ReadMsd(std::string_view group, std::string_view code, RegType type, const RegValue& def);

template <RegType T>
// Not called by the programs; kept for the report settings of the print dialogs.
RegValueOf<T> ReadMsdAs(std::string_view group, std::string_view code, const RegValue& def) {
    return std::get<RegValueOf<T>>(ReadMsd(group, code, T, def));
}

}  // namespace zr::dataset
