#include "dataset/logon_hold.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <sstream>

namespace zr::dataset {

namespace {

// A holder leaving deletes the record while it holds the name alone: a
// moment on the embedded engine, a round trip or two on a server.
constexpr std::chrono::seconds kJoinWait{10};

// The lock names of one system database: the database name (host and path
// as connected) is hashed into the name (FNV-1a, 64 bits), which lock file
// names cannot hold as it is.
std::string NamePrefix(const std::string& database) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : database) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof text, "logon-%016llx-", static_cast<unsigned long long>(h));
    return text;
}

// The note: database, log-on code, computer and log-on time, one a line. A
// note cut short (its writer died while writing) has fewer lines and counts
// as none.
std::string NoteText(const std::string& database, int logonCode, const std::string& pcName,
                     const std::string& logonTime) {
    return database + "\n" + std::to_string(logonCode) + "\n" + pcName + "\n" + logonTime + "\n";
}

}  // namespace

bool TLogonHold::Join(const std::string& database, int logonCode) {
    Leave();
    database_ = database;
    logonCode_ = logonCode;
    try {
        if (!lock_.AcquireShared(NamePrefix(database) + std::to_string(logonCode), kJoinWait)) return false;
        tracked_ = true;
    } catch (const std::exception&) {
        tracked_ = false;  // no lock folder: the log-on goes untracked
    }
    return true;
}

void TLogonHold::Recorded(const std::string& pcName, const std::string& logonTime) {
    if (tracked_ && !logonTime.empty()) lock_.SetNote(NoteText(database_, logonCode_, pcName, logonTime));
}

bool TLogonHold::LastHolder() {
    if (!tracked_) return true;
    const bool last = lock_.TakeAlone();
    tracked_ = lock_.Held();
    return last;
}

void TLogonHold::Leave() {
    lock_.Release();
    tracked_ = false;
    logonCode_ = 0;
}

std::vector<TLogonHold::TLeftBehind> TLogonHold::LeftBehind(const std::string& database, const std::string& pcName) {
    Cleared(false);
    std::vector<TLeftBehind> found;
    try {
        for (const std::string& name : platform::NamedLock::NamesStartingWith(NamePrefix(database))) {
            auto lock = std::make_unique<platform::NamedLock>();
            // Held by a process of this computer: not left behind.
            if (!lock->Acquire(name)) continue;
            const std::string text = lock->Note();
            if (text.empty() || text.back() != '\n') continue;  // none, or cut short
            std::istringstream note(text);
            std::string db, code, pc, time;
            int logonCode = 0;
            if (!std::getline(note, db) || !std::getline(note, code) || !std::getline(note, pc) ||
                !std::getline(note, time) || note.get() != std::char_traits<char>::eof())
                continue;
            const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), logonCode);
            if (db != database || pc != pcName || time.empty() || ec != std::errc() || end != code.data() + code.size())
                continue;
            found.push_back({logonCode, pc, time});
            leftBehind_.push_back(std::move(lock));
        }
    } catch (const std::exception&) {
        // No lock folder: nothing is known to be left behind.
    }
    return found;
}

void TLogonHold::Cleared(bool cleared) {
    for (auto& lock : leftBehind_)
        if (cleared) lock->SetNote({});
    leftBehind_.clear();
}

}  // namespace zr::dataset
