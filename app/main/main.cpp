#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/entry.h"
#include "dialogs/japanese_texts.h"
#include "dialogs/message_box.h"
#include "platform/messages.h"
#include "platform/termination.h"

int main(int argc, char** argv) {
    // Requests to end the process reach the window through a watch of ours,
    // never a signal handler (the database engine would install its own);
    // blocked before Qt or the engine start any thread.
    zr::platform::BlockTerminationRequests();
    // The command line is the program's own (none, or the caller hand-off);
    // take it before Qt looks at the arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Qt's own texts (the save dialogs, the standard buttons) in Japanese.
    zr::dialogs::InstallJapaneseTexts(app);
    // ZR_MESSAGES=terminal sends messages to standard error instead of
    // message boxes, for runs without a person at the screen.
    zr::dialogs::QtMessageSink boxes;
    const char* mode = std::getenv("ZR_MESSAGES");
    if (!(mode && std::string(mode) == "terminal")) zr::platform::SetMessageSink(&boxes);
    int status = zr::app::RunEntry(args);
    zr::platform::SetMessageSink(nullptr);
    return status;
}
