#pragma once
// The cases of a data set that an export refuses, and of a database that
// cannot be read, on the demo environment: one table each for the export
// runner's tests and the command-line tool's, which must refuse alike.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zr::test {

// A run that must fail with the message (Shift_JIS-free UTF-8; "\r" between
// its lines) and leave everything as it was.
struct RefusalCase {
    const char* op;
    const char* password;
    int record;
    std::optional<int> incomeKind;
    const char* message;
};

inline const std::vector<RefusalCase>& DataSetRefusals() {
    static const std::vector<RefusalCase> cases = {
        {"10", "wrong", 1, {}, "コードまたはパスワードが違います。"},
        {"30", "demo30", 2, {}, "このデータを扱う権限がありません。"},                      // rights to record 1 only
        {"10", "demo", 5, {}, "指定された会計データは個人データではありません。"},          // a corporation
        {"10", "demo", 77, {}, "このフォルダには財務データがありません。\r(レコード番号 77)"},  // a free slot
        {"10", "demo", 9999, {}, "データリストにレコード番号 9999 がありません。"},
        {"10", "demo", 3, 1, "では所得種類 1 を指定できません。"},  // real estate has one income kind
    };
    return cases;
}

// What can become of a data set's database file.
struct DatabaseHarm {
    const char* what;
    void (*harm)(const std::filesystem::path& database);
};

inline const std::vector<DatabaseHarm>& DatabaseHarms() {
    static const std::vector<DatabaseHarm> harms = {
        {"overwritten with junk",
         [](const std::filesystem::path& db) {
             std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
             const std::string junk(64 * 1024, '\x5a');
             f.write(junk.data(), std::streamsize(junk.size()));
         }},
        {"truncated",
         [](const std::filesystem::path& db) {
             std::filesystem::resize_file(db, std::filesystem::file_size(db) / 3);
         }},
        {"missing", [](const std::filesystem::path& db) { std::filesystem::remove(db); }},
    };
    return harms;
}

}  // namespace zr::test
