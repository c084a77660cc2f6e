#pragma once

#include <optional>
#include <string>

namespace zr::dataset {

// A form's position and size in pixels, as "FORMRSIZE" keeps them per
// operator and form.
struct TFormRect {
    int Top = 0;
    int Left = 0;
    int Height = 0;
    int Width = 0;
};

// What loading a form's size gave.
struct TFormSizeLoad {
    // The rectangle the form takes: its row, or the initial rectangle when
    // it had none. Empty when nothing could be read.
    std::optional<TFormRect> Rect;
    // False after a reported database error or when the system database is
    // not connected.
    bool Ok = false;
};

// Loads the form's position and size for the operator (log-on code) from the
// system database. A form without a row takes `initial`, which is inserted as
// its row with its size as the default size. The form name is Shift_JIS.
// Errors are reported as "TBSDI.GetFormSize".
TFormSizeLoad LoadFormSize(int opCode, const std::string& formName, const TFormRect& initial);

// Stores the form's position and size in the operator's row. False after a
// reported database error ("TBSDI.PutFormSize") or when the system database
// is not connected.
bool StoreFormSize(int opCode, const std::string& formName, const TFormRect& rect);

}  // namespace zr::dataset
