#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/named_lock.h"

namespace zr::dataset {

// The share of this process in an operator's log-on record.
//
// The system database keeps one record per log-on code ("LOGONUSERLIST",
// keyed by the code), and offices run several exports of one operator at
// once on one computer: the record is theirs together. Each process that
// holds it holds a lock named after the system database and the log-on code,
// shared with the others; the last one to leave deletes the record. The
// kernel lets the lock of a process go however it ends, so a record whose
// holders on this computer all died (a killed export, a crash inside the
// engine) is recognised by the next log-on on this computer and cleared.
//
// The lock note says what the record looked like when it was last made here
// (computer name and log-on time): a record made again since, by another
// program or user of this computer or by another computer, is never taken
// for one left behind.
class TLogonHold {
public:
    // Before the log-on procedure runs: joins the holders of the code in
    // the system database, waiting a while for a holder that is deleting
    // the record as it leaves. False when that wait ran out. A lock folder
    // that cannot be used leaves the log-on untracked (true): the record is
    // then deleted on leaving, as without any other holder.
    bool Join(const std::string& database, int logonCode);
    // After the log-on procedure recorded the log-on: what the record says
    // now, noted for the one who finds it left behind.
    void Recorded(const std::string& pcName, const std::string& logonTime);
    // On leaving: whether this process deletes the record, being its last
    // holder on this computer (or not tracking it). The lock stays its own
    // alone until Leave, so that no log-on joins while the record goes.
    bool LastHolder();
    void Leave();
    int LogonCode() const { return logonCode_; }

    // A log-on record found left behind: its holders on this computer are
    // gone. Held alone until Cleared.
    struct TLeftBehind {
        int LogonCode = 0;
        std::string PcName, LogonTime;
    };
    // The records of the system database that holders on this computer
    // left behind with this computer's name, each held alone by this
    // process until Cleared; the own code is never among them.
    std::vector<TLeftBehind> LeftBehind(const std::string& database, const std::string& pcName);
    // Ends the look at the records left behind; cleared says the records
    // are gone, and their notes are emptied.
    void Cleared(bool cleared);

private:
    platform::NamedLock lock_;
    bool tracked_ = false;
    int logonCode_ = 0;
    std::string database_;
    std::vector<std::unique_ptr<platform::NamedLock>> leftBehind_;
};

}  // namespace zr::dataset
