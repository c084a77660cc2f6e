/*
 * Splits an isql-style script into single statements and runs them in order. SplitSqlScript walks
 * the text one character at a time, copying quoted strings and comments whole so that terminators
 * inside them are ignored, and cuts a statement at the current terminator. A "SET TERM" statement
 * switches that terminator instead of being emitted. RunSqlScript converts the script to Shift_JIS
 * before splitting, so splitting works on the converted bytes.
 */
#include "refdb/sql_script.h"

#include <cctype>

#include "platform/codec.h"

namespace zr::refdb {

namespace {

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether the statement is only comments and blanks.
bool IsBlank(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) { ++i; continue; }
        if (s.substr(i, 2) == "--") {
            i = s.find('\n', i);
            if (i == std::string_view::npos) return true;
            continue;
        }
        if (s.substr(i, 2) == "/*") {
            i = s.find("*/", i + 2);
            if (i == std::string_view::npos) return true;
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// The statement without the comments and blanks in front of it.
std::string_view AfterLeadingComments(std::string_view s) {
    // Returns an empty view when the statement holds only comments, so callers see no text to
    // match.
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) { ++i; continue; }
        if (s.substr(i, 2) == "--") {
            i = s.find('\n', i);
            if (i == std::string_view::npos) return {};
            continue;
        }
        if (s.substr(i, 2) == "/*") {
            i = s.find("*/", i + 2);
            if (i == std::string_view::npos) return {};
            i += 2;
            continue;
        }
        break;
    }
    return s.substr(i);
}

bool IsSetTerm(std::string_view stmt) {
    // Matches case-insensitively, so "set term" counts too; text shorter than eight characters
    // never matches.
    return Upper(std::string(AfterLeadingComments(stmt).substr(0, 8))) == "SET TERM";
}

}  // namespace

std::vector<std::string> SplitSqlScript(std::string_view script) {
    std::vector<std::string> out;
    std::string term = ";";
    std::string current;
    std::size_t i = 0;
    auto flush = [&] {
        std::string stmt = Trim(current);
        current.clear();
        if (IsBlank(stmt)) return;
        if (IsSetTerm(stmt)) return;
        out.push_back(stmt);
    };
    while (i < script.size()) {
        char c = script[i];
        // An unclosed quote takes the rest of the script, so no later terminator ends a statement.
        // A doubled quote is read as two adjacent strings, which gives the same text.
        if (c == '\'' || c == '"') {
            std::size_t end = script.find(c, i + 1);
            end = end == std::string_view::npos ? script.size() : end + 1;
            current.append(script.substr(i, end - i));
            i = end;
        } else if (script.substr(i, 2) == "--") {
            std::size_t end = script.find('\n', i);
            end = end == std::string_view::npos ? script.size() : end;
            current.append(script.substr(i, end - i));
            i = end;
        } else if (script.substr(i, 2) == "/*") {
            std::size_t end = script.find("*/", i + 2);
            end = end == std::string_view::npos ? script.size() : end + 2;
            current.append(script.substr(i, end - i));
            i = end;
        } else if (script.substr(i, term.size()) == term) {
            // "SET TERM x <term>" changes the terminator for what follows.
            std::string stmt = Trim(current);
            // The terminator is skipped, not appended. With term ";", the text "SET TERM ^ ;" sets
            // term to "^", and a later "SET TERM ; ^" sets it back to ";".
            i += term.size();
            if (!IsBlank(stmt) && IsSetTerm(stmt)) {
                term = Trim(AfterLeadingComments(stmt).substr(8));
                current.clear();
                continue;
            }
            flush();
        } else {
            current.push_back(c);
            ++i;
        }
    }
    // Emits a last statement that has no terminator after it.
    flush();
    return out;
}

void RunSqlScript(db::Transaction& tr, std::string_view utf8Script) {
    for (const std::string& stmt : SplitSqlScript(platform::Utf8ToSjis(utf8Script))) {
        // Only a bare "COMMIT" (in any case, after comments) is caught here; "COMMIT WORK" runs as
        // an ordinary statement.
        if (Upper(std::string(AfterLeadingComments(stmt))) == "COMMIT") {
            tr.Commit();
            // Restarts at once so the statements that follow have an active transaction.
            tr.Start();
            continue;
        }
        try {
            db::Statement(tr, stmt).Execute();
        } catch (const db::FbError& e) {
            // The error keeps the engine's codes and SQL code and adds the first 120 bytes of the
            // converted statement.
            std::string head = stmt.substr(0, 120);
            throw db::FbError(e.Codes, e.SqlCode, std::string(e.what()) + "\nin statement: " + head);
        }
    }
}

}  // namespace zr::refdb
