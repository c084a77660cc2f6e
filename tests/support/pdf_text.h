#pragma once
// The text of a PDF file as poppler's pdftotext reads it back (UTF-8, the
// layout kept: one line of the sheet a line of text, the columns of a table
// side by side), for tests that check what a written PDF shows.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace zr::test {

// Where pdftotext lies on the PATH; empty when it is not installed.
inline std::filesystem::path PdfToTextProgram() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / "pdftotext";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Runs "pdftotext -layout -enc UTF-8" on the file and returns its text; not
// laid out (raw), the text comes in the order it was drawn, so that a heading
// wrapped over two lines reads on. Throws when pdftotext is missing
// (scripts/setup.sh installs poppler-utils) or does not read the file.
inline std::string PdfText(const std::filesystem::path& pdf, bool laidOut = true) {
    const std::filesystem::path program = PdfToTextProgram();
    if (program.empty())
        throw std::runtime_error("pdftotext is not installed (poppler-utils; scripts/setup.sh installs it)");
    const std::filesystem::path out = pdf.string() + ".txt";
    std::vector<std::string> args{program.string(), laidOut ? "-layout" : "-raw", "-enc", "UTF-8", pdf.string(),
                                  out.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program.string());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("pdftotext could not read " + pdf.string() + " (exit status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    std::ifstream in(out, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::filesystem::remove(out);
    return text.str();
}

// The text of each sheet, in the order it was drawn and without blanks and
// line ends: pdftotext ends every sheet with a form feed, and a text wrapped
// in its cell then reads as one.
inline std::vector<std::string> PdfSheetTexts(const std::filesystem::path& pdf) {
    std::vector<std::string> sheets(1);
    for (char c : PdfText(pdf, false)) {
        if (c == '\f') sheets.emplace_back();
        else if (c != ' ' && c != '\n') sheets.back() += c;
    }
    if (sheets.back().empty()) sheets.pop_back();
    return sheets;
}

}  // namespace zr::test
