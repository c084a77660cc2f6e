// The export tool's options: any arguments either give options that name
// everything a run needs, or are refused with std::invalid_argument and a
// message; nothing else escapes.
//
// Input: the arguments, separated by NUL bytes.

#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "tools/export/options.h"

using zr::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    if (size > 0) args = zr::fuzz::Parts(data, size);
    zr::tools::ExportOptions o;
    try {
        o = zr::tools::ParseOptions(args);
    } catch (const std::invalid_argument& e) {
        Check(std::string_view(e.what()).size() > 0, "refused without a message");
        return 0;
    }
    if (o.Help) return 0;
    Check(!o.OperatorCode.empty(), "no operator");
    Check(o.PasswordFile.empty() == o.PasswordStdin, "not exactly one password source");
    if (o.List) return 0;
    Check(o.Record.has_value() != !o.DataFolder.empty(), "not exactly one data set");
    Check(!(o.Check && o.Preview), "check and preview at once");
    Check(o.Preview || o.PreviewFormat == zr::tools::ExportOptions::Format::Text, "a format without the preview");
    // The verification writes nothing and takes nothing else.
    if (o.Verify) {
        Check(o.Output.empty() && !o.Check && !o.Preview && o.Pdf.empty(), "the verification with another task");
        return 0;
    }
    // The check, the preview and its PDF write no intermediate file, so they
    // take none.
    Check((o.Check || o.Preview || !o.Pdf.empty()) == o.Output.empty(),
          "an output file missing, or given to a run that writes none");
    Check(!o.IncomeKind || (*o.IncomeKind >= 1 && *o.IncomeKind <= 4), "income kind out of range");
    Check(!o.TaxTreatment || *o.TaxTreatment == 0 || *o.TaxTreatment == 1, "tax treatment out of range");
    return 0;
}
