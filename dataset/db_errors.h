#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/firebird.h"

namespace zr::dataset {

// The program version written to the error logs ("AppVer=", "PG_VERSION[…]").
// Kept equal to the CMake project version by hand until the build passes it in.
inline constexpr const char* kAppVersion = "9.0.0";

// Status codes after which the program cannot go on.
inline constexpr std::int64_t kIscNetworkError = 335544721;  // connection to the server lost
inline constexpr std::int64_t kIscBugCheck = 335544333;      // internal consistency check

// Whether the error says that the connection to the server is gone: the
// network request failed (335544721), reading from or writing to the
// connection failed (335544726, 335544727: the server stopped or the network
// went down in the middle of a conversation), the connection was lost
// (335544741) or the server shut it down (335544856).
bool ConnectionLost(const db::FbError& error);
// What the person is told of a lost connection.
inline constexpr const char* kNetworkLostText =
    "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。";

// Reports database errors and remembers whether one of them was fatal. The
// program has one (ProcessDbErrorReporter); tests make their own so that a
// fatal error seen by one test does not end the others.
//
// Log files are written in Shift_JIS like every file of the accounting
// system, into the log folder of the start-up environment: "ErrFbAccess.log"
// (appended) and "ErrFbAccess.txt" (the latest error only). A log that cannot
// be written is not reported. Nothing written holds the database password.
class DbErrorReporter {
public:
    // terminate is what "the application is told to terminate" means; empty:
    // flush the standard streams and std::exit(2).
    explicit DbErrorReporter(std::function<void()> terminate = {});

    // Logs the error caught in the operation `where` (a qualified name such as
    // "TDM.fnGetSysDef") and shows `message` (UTF-8) with the error's details.
    // A lost server connection (ConnectionLost) or an internal consistency
    // check (335544333) anywhere in the status vector makes the reporter fatal: the
    // person is told that the application ends, and the terminate handler
    // runs. Once fatal, every later report only runs the terminate handler,
    // without logs or messages. Never throws.
    void Report(const db::FbError& error, std::string_view where, std::string_view message);

    // Not called by the programs; read through DbFatal.
    bool Fatal() const { return fatal_; }
    void SetTerminateHandler(std::function<void()> terminate);

private:
    void Terminate();

    bool fatal_ = false;
    std::function<void()> terminate_;
};

// The reporter of the process; its fatal flag is never cleared.
DbErrorReporter& ProcessDbErrorReporter();

// ReportDbError of the process reporter. allowReconnect is accepted for the
// callers' sake and has no effect.
void ReportDbError(const db::FbError& error, std::string_view where, std::string_view message,
                   bool allowReconnect = false);

// Whether a fatal database error has been reported in this process.
// Not called by the programs; kept for dialogs that must not go on after a fatal error.
bool DbFatal();

// How the process ends after a fatal database error: the wizard closes its
// window, a headless program exits with status 2. Empty restores the default
// (flush, std::exit(2)).
void SetTerminateHandler(std::function<void()> handler);

// Shows the error in an error box: context (UTF-8), the status and SQL codes,
// the library's message and the Japanese explanation. The same lines, with the
// program and data versions, server, database, time, computer and operator,
// replace "FB_ERROR.TXT" and are appended to "FB_ERROR.LOG" (Shift_JIS) in the
// installation folder, or in the log folder when the installation folder
// cannot be written. Never throws.
void ShowDbError(const db::FbError& error, std::string_view context);

}  // namespace zr::dataset
