#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zr::tools {

// The command line of the headless export. The password never appears on
// it: it comes from a file or from standard input.
struct ExportOptions {
    bool Help = false;
    bool List = false;
    std::string OperatorCode;
    std::string PasswordFile;
    bool PasswordStdin = false;
    std::string Server;             // client/server when set
    std::optional<int> Record;      // data-list record number
    std::optional<int> Place;       // --place: the data place of the record (client/server)
    std::string DataFolder;         // or the data set's folder (Shift_JIS text)
    std::string Output;
    std::optional<int> IncomeKind;  // 1 business, 2 other, 3 real estate, 4 agriculture
    std::optional<int> TaxTreatment;  // 0 tax-included, 1 tax-excluded
    bool Breakdowns = false;
    // --check: print the statement check's findings; --preview: print the
    // statement; neither writes a file.
    bool Check = false;
    bool Preview = false;
    enum class Format { Text, Json };
    Format PreviewFormat = Format::Text;  // --format, with --preview only
    // --verify: a full validation of the data set, in a child process;
    // nothing else is read or written.
    bool Verify = false;
    // --pdf: the preview written as a PDF file (alone, or with --check or
    // --preview); no intermediate file either.
    std::string Pdf;
    // --timeout: the seconds the whole run may take (a server that stops
    // answering would keep it waiting without end); 0 without a limit.
    int TimeoutSeconds = 0;
};

// Reads the arguments (without the program name). Throws
// std::invalid_argument with a UTF-8 message the person can act on.
ExportOptions ParseOptions(const std::vector<std::string>& args);

// The text --help prints (UTF-8).
std::string HelpText();

}  // namespace zr::tools
