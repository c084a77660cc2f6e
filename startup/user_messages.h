#pragma once

#include <string_view>

#include "platform/messages.h"

namespace zr::startup {

// Shows a message with an OK button in a box of the given kind (information,
// warning or error). A detail, when there is one, follows the message after a
// blank line and the heading "[詳細情報]". Nothing is shown when both are
// empty. Texts are UTF-8; "\r" breaks a line.
void ShowErrorDetail(std::string_view message, std::string_view detail, platform::MsgType kind);

// Shows a text written with "," between its lines as one line per part, with
// an OK button in a box of the given kind. As for every comma-separated line,
// everything from "//" on is a comment and not shown; a text that is empty
// after that shows nothing.
void ShowCommaMessage(std::string_view text, platform::MsgType kind);

// A program without a window (the command-line export) sets this, so that
// messages tell what to do without speaking of buttons and screens.
void SetHeadless(bool headless);
bool Headless();

}  // namespace zr::startup
