#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zr::platform {

// The kinds of message box the application shows.
enum class MsgType { Information, Warning, Error, Confirmation };
// Button sets: Yes is the single "はい" button some failure messages use.
enum class MsgButtons { Ok, Yes, YesNo, OkCancel, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// Shows messages to the person at the program. The wizard installs a sink that
// opens message boxes, headless programs one that writes to the terminal, tests
// a recorder. Texts are UTF-8; "\r" is a line break, as in the stored texts.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MsgResult Show(MsgType type, const std::string& text, MsgButtons buttons,
                           const std::string& caption) = 0;
};

// Installs the sink (nullptr: the terminal sink) and returns the previous one.
MessageSink* SetMessageSink(MessageSink* sink);

// Folder of messages.log; empty (the default) logs nothing.
void SetMessageLogFolder(const std::filesystem::path& folder);
// Not called by the programs; kept to read back the folder SetMessageLogFolder set.
std::filesystem::path MessageLogFolder();

// Shows a message and appends it to messages.log (time, type, text), so that
// support can see what the user was told. Returns the button pressed.
MsgResult ShowMessage(MsgType type, std::string_view text, MsgButtons buttons = MsgButtons::Ok,
                      std::string_view caption = {});

// Appends a message to messages.log without showing it: for the boxes that
// show their message themselves (the dialogs' own message and input boxes).
void LogMessage(MsgType type, std::string_view text);

// Writes messages to standard error and answers every question with its
// default (Ok / Yes on a single button, No or Cancel otherwise).
class TerminalMessageSink : public MessageSink {
public:
    MsgResult Show(MsgType type, const std::string& text, MsgButtons buttons,
                   const std::string& caption) override;
};

}  // namespace zr::platform
