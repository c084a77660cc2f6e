#pragma once

// The builder's data section for the tests of its variants: run as the
// export runs it and read back from the saved file, and the rule every
// variant's breakdown rows follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder/syotokuzei_data_make.h"
#include "platform/xml_save_doc.h"
#include "xml_tree.h"

namespace zr::test {

// Runs the builder for that income kind into a fresh document with its
// "REPORT" root, saves it to the file and reads it back; the document holds
// the "DATA" element only, which is returned. MakeData's status goes to
// *status when asked for.
inline XmlNode MakeDataAndRead(builder::TSyotokuZeiDataMake& maker, int incomeKind,
                               const std::filesystem::path& file, int* status = nullptr) {
    platform::TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRoot("REPORT", "");
    const int st = maker.MakeData(doc, incomeKind, 0);
    if (status) *status = st;
    doc.SaveToFile(file);
    XmlNode root = ReadXmlFile(file);
    EXPECT_EQ(root.ChildNames(), std::vector<std::string>{"DATA"});
    return root["DATA"];
}

// The only element of the data section, the variant's; a test failure when
// the section holds anything else.
inline XmlNode VariantOf(const XmlNode& data, const std::string& variant) {
    EXPECT_EQ(data.ChildNames(), std::vector<std::string>{variant});
    return data[variant];
}

// The breakdown rows below the node, counted as the elements with
// attributes: a test failure for any that is not a row ("..._UTIWAKE").
inline int BreakdownRows(const XmlNode& node) {
    int rows = 0;
    Walk(node, [&](const XmlNode& n) {
        if (n.attrs.empty()) return;
        ++rows;
        EXPECT_NE(n.name.find("_UTIWAKE"), std::string::npos) << n.name;
    });
    return rows;
}

}  // namespace zr::test
