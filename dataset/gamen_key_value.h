#pragma once

#include <string>
#include <string_view>

namespace zr::dataset {

// The last values a dialog showed for an operator, kept in the system
// database (table STYLECOLOR, one row per operator and key, the value in
// SSTR) so that the dialog opens with them next time. Keys and values are
// Shift_JIS bytes.
// Not called by the programs; kept for the base dialog, which is to open with its last values.
class TGamenKeyValue {
public:
    // OperatorCode starts as the log-on code of the start-up environment.
    TGamenKeyValue();

    int OperatorCode = 0;
    std::string Prefix = "020-";
    std::string StyleName;  // the key of the last call
    std::string Value;      // the value of the last call

    // The stored key of a screen key: Prefix + screenKey with ASCII letters
    // upper-cased, cut or padded to 40 bytes without splitting a double-byte
    // character, then trimmed.
    std::string KeyOf(std::string_view screenKey) const;

    // The stored value ("" without a row). Does nothing and returns "" when
    // the operator code is 0 or the key is empty. A database error is
    // reported and gives "".
    std::string FukugenValue(std::string_view screenKey);
    // Stores the value, trimmed and cut to 1024 bytes. Does nothing when the
    // operator code is 0 or the key is empty; false after a reported error.
    bool HozonValue(std::string_view screenKey, std::string_view value);
};

}  // namespace zr::dataset
