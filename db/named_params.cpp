#include <cctype>
#include <stdexcept>

#include "db/detail.h"
#include "db/firebird.h"

namespace zr::db {

namespace {

using detail::Upper;

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Skips blanks and comments from pos; returns the position of the next token.
std::size_t SkipBlanks(std::string_view sql, std::size_t pos) {
    while (pos < sql.size()) {
        if (std::isspace(static_cast<unsigned char>(sql[pos]))) {
            ++pos;
        } else if (sql.substr(pos, 2) == "--") {
            pos = sql.find('\n', pos);
            if (pos == std::string_view::npos) return sql.size();
        } else if (sql.substr(pos, 2) == "/*") {
            pos = sql.find("*/", pos + 2);
            if (pos == std::string_view::npos) return sql.size();
            pos += 2;
        } else {
            break;
        }
    }
    return pos;
}

std::string WordAt(std::string_view sql, std::size_t pos) {
    std::size_t end = pos;
    while (end < sql.size() && IsNameChar(sql[end])) ++end;
    return Upper(sql.substr(pos, end - pos));
}

// Definitions of procedures, triggers and blocks use ":NAME" for their own
// variables; those texts carry no parameters of ours and pass unchanged.
bool CarriesPsql(std::string_view sql) {
    std::size_t pos = SkipBlanks(sql, 0);
    std::string first = WordAt(sql, pos);
    if (first == "CREATE" || first == "ALTER" || first == "RECREATE") return true;
    if (first == "EXECUTE") {
        pos = SkipBlanks(sql, pos + first.size());
        return WordAt(sql, pos) == "BLOCK";
    }
    return false;
}

}  // namespace

ParsedSql ParseNamedParams(std::string_view sql) {
    ParsedSql out;
    if (CarriesPsql(sql)) {
        out.Sql = sql;
        return out;
    }
    out.Sql.reserve(sql.size());
    std::size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            // A literal or a quoted name; a doubled quote inside it is part of it.
            std::size_t end = i + 1;
            while (end < sql.size() && sql[end] != c) ++end;
            end = end < sql.size() ? end + 1 : end;
            out.Sql.append(sql.substr(i, end - i));
            i = end;
        } else if (sql.substr(i, 2) == "--") {
            std::size_t end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
            out.Sql.append(sql.substr(i, end - i));
            i = end;
        } else if (sql.substr(i, 2) == "/*") {
            std::size_t end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
            out.Sql.append(sql.substr(i, end - i));
            i = end;
        } else if (c == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end])) ++end;
            out.Params.push_back(Upper(sql.substr(i + 1, end - i - 1)));
            out.Sql.push_back('?');
            i = end;
        } else if (c == '?') {
            throw std::invalid_argument("positional parameter '?' in a statement bound by name");
        } else {
            // Shift_JIS trail bytes never take the values of quotes, ':', '-', '/' or '?',
            // so stepping byte by byte through double-byte text is safe here.
            out.Sql.push_back(c);
            ++i;
        }
    }
    return out;
}

}  // namespace zr::db
