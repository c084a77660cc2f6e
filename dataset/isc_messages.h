#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zr::dataset {

// The Japanese explanation of a Firebird status code that error reports put
// beside the library's English message, in full-width parentheses ("（…）"),
// UTF-8. Two codes are explained only together with their SQL code (the
// backup tool's messages share their numbers with others): 335544788 with
// SQL code -901 and 336330817 with -902. Every other code, and those two with
// another SQL code, gives a single blank " ". The text lives in static
// storage.
std::string_view IscMessageText(std::int64_t statusCode, int sqlCode);

// The explanation for the person: IscMessageText with the file the engine's
// own message names put into the empty file name ("ファイル<\"\">") of the
// explanations that carry one.
std::string IscExplanation(std::int64_t statusCode, int sqlCode, std::string_view engineMessage);

}  // namespace zr::dataset
