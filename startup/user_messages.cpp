/*
 * Shows message boxes with an OK button in the platform's style: a message with an optional detail
 * block, or a comma-separated text turned into one line per part. It also holds a process-wide
 * headless flag that SetHeadless writes and Headless reads back.
 */
#include "startup/user_messages.h"

#include <string>
#include <vector>

#include "core/text.h"

namespace zr::startup {

using core::SplitWithComment;

void ShowErrorDetail(std::string_view message, std::string_view detail, platform::MsgType kind) {
    if (message.empty() && detail.empty()) return;
    std::string text(message);
    if (!detail.empty()) {
        text += "\r\r[詳細情報]\r";
        text += detail;
    }
    platform::ShowMessage(kind, text, platform::MsgButtons::Ok);
}

void ShowCommaMessage(std::string_view text, platform::MsgType kind) {
    std::vector<std::string> parts;
    SplitWithComment(text, ",", parts);
    // Every part is shown, however many commas the text has.
    if (parts.empty()) return;
    std::string shown;
    for (const std::string& part : parts) {
        shown += part;
        // Each part, the last one too, ends with a line break.
        shown += '\r';
    }
    platform::ShowMessage(kind, shown, platform::MsgButtons::Ok);
}

namespace {
bool g_headless = false;
}  // namespace

void SetHeadless(bool headless) { g_headless = headless; }
bool Headless() { return g_headless; }

}  // namespace zr::startup
