#pragma once
// What a test can tell of a PDF file from its bytes.
#include <iterator>
#include <regex>
#include <string>

namespace zr::test {

// The number of page objects in a PDF file ("/Type /Page", not "/Pages").
inline int PdfPageCount(const std::string& pdf) {
    static const std::regex page(R"(/Type\s*/Page(?![A-Za-z]))");
    return int(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// A file that looks like a complete PDF: the header at the start and the end
// of file marker at the end.
inline bool CompletePdf(const std::string& pdf) {
    std::string tail = pdf.substr(pdf.size() > 32 ? pdf.size() - 32 : 0);
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) tail.pop_back();
    return pdf.rfind("%PDF-", 0) == 0 && tail.size() >= 5 && tail.compare(tail.size() - 5, 5, "%%EOF") == 0;
}

}  // namespace zr::test
