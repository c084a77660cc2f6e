// The XML writer with arbitrary Shift_JIS values: the saved file always
// parses, and every value reads back as the characters it was (after the one
// extra level of escaping the importing application expects) less the
// control characters XML cannot carry, whose loss is recorded; a name the
// writer cannot take is refused with a message.
//
// Input: element name (ITEM when empty), NUL, attribute value, NUL, element text.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "fuzz/fuzz_support.h"
#include "platform/codec.h"
#include "platform/xml_save_doc.h"

using zr::fuzz::Check;
using zr::platform::TXmlSaveDoc;

namespace {

// Undoes Escape: each "&" must start one of the five entities it writes.
std::string Unescape(std::string_view s) {
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out.push_back(s[i++]);
            continue;
        }
        bool found = false;
        for (const auto& [entity, c] : entities)
            if (s.substr(i, entity.size()) == entity) {
                out.push_back(c);
                i += entity.size();
                found = true;
                break;
            }
        Check(found, "a bare & in the text read back", s);
    }
    return out;
}

std::string Text(xmlChar* p) {
    std::string s = p ? reinterpret_cast<const char*>(p) : "";
    xmlFree(p);
    return s;
}

void Quiet(void*, const char*, ...) {}

// The value as the file can carry it: without the control characters but
// tab and the line ends.
std::string Carried(const std::string& sjis) {
    std::string out;
    for (char c : sjis) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r') out.push_back(c);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        xmlSetGenericErrorFunc(nullptr, Quiet);
        return true;
    }();
    (void)quiet;
    auto parts = zr::fuzz::Parts(data, size, 3);
    const std::string name = parts[0].empty() ? "ITEM" : parts[0];
    const std::string attr = parts[1];
    // NUL bytes inside the text: it takes the rest of the input.
    const size_t at = parts[0].size() + parts[1].size() + 2;
    const std::string text = size > at ? std::string(reinterpret_cast<const char*>(data) + at, size - at) : std::string();

    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRoot("REPORT", "");
    try {
        doc.AddTextNode(nullptr, name, attr, "VALUE", text);
    } catch (const zr::platform::EXmlSaveError& e) {
        Check(std::string_view(e.what()).size() > 0, "a value was refused without a message");
        return 0;
    }
    const auto path = zr::fuzz::ScratchDir() / "out.xml";
    doc.SaveToFile(path);

    xmlDocPtr parsed = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    Check(parsed != nullptr, "the saved file does not parse", text);
    xmlNodePtr root = xmlDocGetRootElement(parsed);
    Check(root && root->children && root->children->type == XML_ELEMENT_NODE, "the element is missing");
    xmlNodePtr item = root->children;
    Check(zr::platform::SjisToUtf8(zr::platform::TXmlSaveDoc::Escape(name)) ==
              reinterpret_cast<const char*>(item->name),
          "the element name reads back changed", name);
    const std::string readText = Text(xmlNodeGetContent(item));
    const std::string readAttr = Text(xmlGetProp(item, reinterpret_cast<const xmlChar*>("VALUE")));
    xmlFreeDoc(parsed);

    Check(Unescape(readText) == zr::platform::SjisToUtf8(Carried(text)), "the text reads back changed", text);
    Check(Unescape(readAttr) == zr::platform::SjisToUtf8(Carried(attr)), "the attribute reads back changed", attr);
    const bool dropped = Carried(text) != text || Carried(attr) != attr;
    bool recorded = false;
    for (const auto& r : doc.Repairs()) recorded = recorded || r.ControlCharacters > 0;
    Check(dropped == recorded, "a dropped control character was not recorded, or one was recorded for nothing", text);
    return 0;
}
