#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace zr::dataset {

// What one press on the log-on dialog's OK button came to.
enum class LogonResult {
    Ok,                // logged on; the operator's identity is in the environment
    SettingsUnread,    // the mode's section of the settings file could not be read; stay
    BadCode,           // operator code of 9 or less, or the password refused; stay (focus on the code)
    NoServerHost,      // client/server without a server name; stay
    NoServerFolder,    // client/server without the server's data folder; stay
    ConnectFailed,     // the system database could not be connected; stay
    NotConnected,      // the connection routine said no without an error; stay, nothing shown
    AlreadyLoggedOn,   // the operator is logged on elsewhere; stay
    Busy,              // another program logs the same operator on or off and did not finish in time; stay
    Refused,           // the log-on procedure answered an unknown value; stay, nothing shown
    Failed,            // the log-on itself failed; the dialog closes with cancel
};

// One log-on attempt as the operator entered it.
struct LogonRequest {
    int ConnectMode = 0;       // 0 stand-alone, 1 client/server
    std::string OperatorCode;  // as typed; not a number counts as 0
    std::string Password;      // UTF-8 as typed; never logged, stored or shown
    // A server named by the caller in place of the settings file's
    // "HOSTNAME" (client/server only); empty keeps the file's.
    std::string HostOverride;
    // Run as soon as the log-on procedure has accepted the operator (before
    // the operator's row and settings are read), in the log-on's transaction
    // on the system database: a caller that reads more of the system
    // database right after the log-on (the export tool its data-set record)
    // saves a transaction of its own, two round trips on a server. It
    // reports its own failures and must not end the transaction.
    std::function<void()> AlsoRead;
};

// The outcome and what the person is to be told. The texts are UTF-8 with
// "\r" as line break; Lines holds the lines of the multi-line box that a
// failed connection shows (type "情報"), Message the same lines joined, or
// the plain message of every other outcome.
struct LogonOutcome {
    LogonResult Result = LogonResult::Failed;
    platform::MsgType Type = platform::MsgType::Error;
    std::string Message;             // empty: nothing to show
    std::vector<std::string> Lines;  // only for ConnectFailed
    bool Reported = false;           // already logged and shown by the database error report
    bool FocusCode = false;          // the dialog puts the focus on the code field
    int Num = 0;                     // "NUM" of the log-on procedure, when it ran

    bool Stays() const { return Result != LogonResult::Ok && Result != LogonResult::Failed; }
};

// The log-on dialog's OK steps without the dialog: chooses the connection
// mode, reads its settings section, checks the code and the server settings,
// reconnects the system database, asks the log-on procedure, and on success
// fills the operator's identity into the environment and remembers the mode
// in "APPLICATION"/"CONNECT"; the operator's settings and the era table are
// read in the same transaction (a failure there is told, and the log-on still
// succeeds: LoadOperatorSettings gives it). Needs the start-up environment
// and the data module. The log-on code is 0 after every attempt that did not
// succeed.
LogonOutcome LogOn(const LogonRequest& request);

// What follows a successful log-on on the wizard's first display: the
// operator's settings and the era table, as LogOn read them for the current
// log-on (read here otherwise). False after either read failed (reported);
// the caller then deletes the log-on record and ends.
bool LoadOperatorSettings();

// The application's display name put into the messages that name it
// ("%s"); unnamed while the program has no display name yet.
std::string FillAppName(const std::string& text, const std::string& unnamed = "Zeltor連動コンポーネント");

}  // namespace zr::dataset
