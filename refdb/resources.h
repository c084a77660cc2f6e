#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zr::refdb {

// A file compiled into the program: the schema scripts, the demo
// descriptions and the distribution's settings templates (all UTF-8).
struct EmbeddedFile {
    std::string Name;     // file name without folder, e.g. "system.sql"
    std::string Content;
};

const std::vector<EmbeddedFile>& EmbeddedFiles();

// The content of an embedded file; throws std::out_of_range when absent.
const std::string& EmbeddedText(std::string_view name);

}  // namespace zr::refdb
