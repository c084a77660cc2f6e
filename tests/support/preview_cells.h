#pragma once
// How a preview cell (its JSON) and the linkage file element it names hold
// the same value.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "builder/syotokuzei_data_make.h"

namespace zr::test {

// The income kinds a statement of the code type can be written as.
inline std::vector<int> IncomeKinds(int codeType) {
    switch (codeType) {
    case 1:
    case 3: return {builder::kEigyouSyotoku, builder::kSonotaSyotoku};
    case 2: return {builder::kFudosanSyotoku};
    case 4: return {builder::kNougyouSyotoku};
    default: return {};
    }
}

// The file holds its texts escaped once more than they read (the importing
// application's rule); one unescaping gives the value.
inline std::string Unescaped(std::string text) {
    for (auto [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), c);
    }
    return text;
}


// The text the file holds for the value a preview cell shows: an amount or a
// number as its integer, "" for zero (the file leaves a zero empty); a date
// or month as its digits ("20240101", "202204"); a choice as its code; a
// figure with decimals and a text as shown.
inline std::string FileTextOf(const nlohmann::json& cell) {
    const std::string kind = cell["kind"];
    if (kind == "amount" || kind == "number") {
        const long long value = cell["value"];
        return value == 0 ? std::string() : std::to_string(value);
    }
    if (cell.contains("code")) return cell["code"];
    if (kind == "date") {
        std::string digits;
        for (char c : cell["date"].get<std::string>())
            if (c != '-') digits += c;
        return digits;
    }
    return cell["text"];
}

// An element's text as the cell compares it: a figure with decimals without
// the blanks that right-align it in the file ("  5.00").
inline std::string ComparableFileText(std::string text, const nlohmann::json& cell) {
    if (cell["kind"] != "decimal") return text;
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace zr::test
