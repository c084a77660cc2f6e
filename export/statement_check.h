#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zr::exporter {

// One thing the statement check found in the staged figures. A finding never
// stops the export by itself: the person reads it and decides. Text is UTF-8.
struct TFinding {
    enum class Severity { Error, Warning, Notice };
    Severity Level = Severity::Warning;
    std::string Where;  // the statement part and line ("貸借対照表 期末", "減価償却費")
    std::string What;   // what is wrong, as a sentence
    // The two figures compared, in whole yen, where the finding compares two.
    std::optional<long long> Expected, Actual;
};

}  // namespace zr::exporter
