/*
 * Routes every message through one installed sink, the terminal sink unless another is set, and
 * appends it to messages.log when a log folder is set. ShowMessage logs first and then passes the
 * text to the current sink, returning that sink's answer; LogMessage does only the logging. The
 * sink and the log folder are process-wide globals, so setting them affects every later call from
 * any caller.
 */
#include "platform/messages.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/files.h"

namespace zr::platform {

namespace {

TerminalMessageSink g_terminal;
MessageSink* g_sink = &g_terminal;
std::filesystem::path g_logFolder;

const char* TypeName(MsgType t) {
    switch (t) {
        case MsgType::Information: return "information";
        case MsgType::Warning: return "warning";
        case MsgType::Error: return "error";
        case MsgType::Confirmation: return "confirmation";
    }
    return "?";
}

// One log line per message; line breaks of the text are kept visible as "\r".
std::string LogLine(MsgType type, std::string_view text) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    // The format always gives 19 characters, well within the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
    std::string line = std::string(stamp) + "\t" + TypeName(type) + "\t";
    // Each line break becomes two visible characters (a backslash and a letter), so a text of
    // several lines still takes exactly one log line.
    for (char c : text) {
        if (c == '\r') line += "\\r";
        else if (c == '\n') line += "\\n";
        else line += c;
    }
    return line + "\n";
}

}  // namespace

MessageSink* SetMessageSink(MessageSink* sink) {
    // The terminal sink is reported as nullptr, so handing the returned value back to
    // SetMessageSink restores the earlier state exactly.
    MessageSink* previous = g_sink == &g_terminal ? nullptr : g_sink;
    g_sink = sink ? sink : &g_terminal;
    return previous;
}

void SetMessageLogFolder(const std::filesystem::path& folder) { g_logFolder = folder; }

std::filesystem::path MessageLogFolder() { return g_logFolder; }

void LogMessage(MsgType type, std::string_view text) {
    // messages.log is UTF-8, the text as the person saw it. A log that cannot
    // be written never stops the message itself.
    if (!g_logFolder.empty()) AppendToFile(g_logFolder / "messages.log", LogLine(type, text));
}

MsgResult ShowMessage(MsgType type, std::string_view text, MsgButtons buttons, std::string_view caption) {
    // Logged before the sink runs, so the log holds the text even when the sink blocks or throws.
    LogMessage(type, text);
    return g_sink->Show(type, std::string(text), buttons, std::string(caption));
}

MsgResult TerminalMessageSink::Show(MsgType type, const std::string& text, MsgButtons buttons,
                                    const std::string& caption) {
    std::string shown;
    // Stored texts use "\r" for a line break; the terminal needs "\n".
    for (char c : text) shown += (c == '\r') ? '\n' : c;
    std::fprintf(stderr, "%s%s%s\n", caption.empty() ? "" : caption.c_str(), caption.empty() ? "" : ": ",
                 shown.c_str());
    switch (buttons) {
        case MsgButtons::Ok: return MsgResult::Ok;
        case MsgButtons::Yes: return MsgResult::Yes;
        // Every question gets its cautious answer: No for YesNo and Cancel where Cancel exists, so
        // nothing is confirmed unattended.
        case MsgButtons::YesNo: return MsgResult::No;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel: return MsgResult::Cancel;
    }
    return MsgResult::Ok;
}

}  // namespace zr::platform
