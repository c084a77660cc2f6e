#pragma once

#include <array>
#include <string_view>

namespace zr::exporter {

// Major, minor and revision of a version text split at "."; missing parts and
// parts that are not decimal numbers are 0, parts after the third are ignored.
std::array<int, 3> VersionParts(std::string_view version);

// A version text such as "9.0.0" as the number the start-up and data-version
// checks compare: the first three "."-separated parts (missing parts and parts
// that are not decimal numbers count as 0) formatted "%.2d%.2d%.2d" and read
// back, so "9.1.2" is 90102. A part of three digits widens the text rather
// than carrying ("1.100" is 110000). 0 when the text does not fit an int.
int VersionNumber(std::string_view version);

// Whether the installed version is known (its number above 0) and not older
// than the required one.
bool VersionAtLeast(std::string_view installed, std::string_view required);

}  // namespace zr::exporter
