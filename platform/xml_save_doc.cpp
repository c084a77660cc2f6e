#include "platform/xml_save_doc.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/codec.h"
#include "platform/files.h"

namespace zr::platform {
namespace {

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// libxml2 finds its converter by the encoding's name, and the name "Shift_JIS"
// would give glibc's strict table, which has no circled digits, no NEC and IBM
// extensions and maps "～" elsewhere: those would reach the file as character
// references. Making "Shift_JIS" an alias of "CP932" keeps the declaration
// while every character of the databases is written as the same code page 932
// bytes it was read as. The alias is process-wide and also applies when a
// Shift_JIS file is parsed.
void RegisterShiftJisAlias() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        if (xmlAddEncodingAlias("CP932", "Shift_JIS") != 0)
            throw EXmlSaveError("the XML library refused the Shift_JIS encoding alias");
    });
}

struct XmlFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
};

}  // namespace

TXmlSaveDoc::TXmlSaveDoc(std::string_view version, std::string_view standalone, std::string_view encoding)
    : encoding_(encoding) {
    RegisterShiftJisAlias();
    int standaloneValue = -1;  // no standalone declaration
    if (standalone == "yes") standaloneValue = 1;
    else if (standalone == "no") standaloneValue = 0;
    else if (!standalone.empty())
        throw EXmlSaveError("invalid standalone value \"" + std::string(standalone) + "\"");
    std::string v(version.empty() ? std::string_view("1.0") : version);
    doc_ = xmlNewDoc(X(v));
    if (!doc_) throw EXmlSaveError("cannot create the XML document");
    doc_->standalone = standaloneValue;
}

TXmlSaveDoc::~TXmlSaveDoc() { xmlFreeDoc(doc_); }

std::string TXmlSaveDoc::Escape(std::string_view text) {
    // None of the five characters is ever a Shift_JIS trail byte (those start
    // at 0x40), so the bytes can be scanned one by one.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string TXmlSaveDoc::ToDom(std::string_view sjis, std::string_view element, bool isName) {
    // XML 1.0 has no form for the control characters other than tab and the
    // line ends, not even as a character reference: a file holding one does
    // not parse. Such a byte is never a second byte of Shift_JIS (those start
    // at 0x40), so the bytes can be scanned one by one. A name holding one is
    // refused; a value loses it, and the loss is recorded.
    std::string kept;
    kept.reserve(sjis.size());
    int dropped = 0;
    for (char c : sjis) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            if (isName) {
                char code[8];
                std::snprintf(code, sizeof code, "0x%02X", b);
                throw EXmlSaveError("the name \"" + platform::SjisToUtf8(sjis) + "\" holds the control character " +
                                    code + ", which an XML file cannot hold");
            }
            ++dropped;
            continue;
        }
        kept.push_back(c);
    }
    int invalid = 0;
    std::string utf8 = platform::SjisToUtf8(Escape(kept), &invalid);
    invalidBytes_ += invalid;
    if (dropped || invalid) repairs_.push_back({std::string(element), dropped, invalid});
    return utf8;
}

std::string TXmlSaveDoc::ValidName(std::string_view sjisName, const char* what) {
    // The intermediate file's names are ASCII. Long names of double-byte
    // characters are valid XML, but the XML library's own reader stumbles
    // over some of them in a Shift_JIS file, and the importer reads it alike.
    for (char c : sjisName)
        if (static_cast<unsigned char>(c) >= 0x80)
            throw EXmlSaveError(std::string("XML ") + what + " name \"" + platform::SjisToUtf8(sjisName) +
                                "\" is not ASCII");
    std::string name = ToDom(sjisName, {}, true);
    // Names without a namespace prefix: a colon would make the name a prefix
    // the file never declares, and the file would not parse.
    if (xmlValidateNCName(X(name), 0) != 0)
        throw EXmlSaveError(std::string("invalid XML ") + what + " name \"" + name + "\"");
    return name;
}

xmlNodePtr TXmlSaveDoc::CreateRoot(std::string_view name, std::string_view namespaceUri) {
    std::string n = ValidName(name, "element");
    xmlNodePtr root = xmlNewDocNode(doc_, nullptr, X(n), nullptr);
    if (!root) throw EXmlSaveError("cannot create the element \"" + n + "\"");
    if (!namespaceUri.empty()) {
        std::string uri = ToDom(namespaceUri, "xmlns");
        xmlNsPtr ns = xmlNewNs(root, X(uri), nullptr);
        if (!ns) {
            xmlFreeNode(root);
            throw EXmlSaveError("cannot declare the namespace \"" + uri + "\"");
        }
        xmlSetNs(root, ns);
    }
    if (xmlNodePtr old = xmlDocSetRootElement(doc_, root)) xmlFreeNode(old);
    return root;
}

xmlNodePtr TXmlSaveDoc::NewChild(xmlNodePtr parent, std::string_view name, std::string_view attrValue,
                                 std::string_view attrName, const std::string* text) {
    if (!parent) parent = Root();
    if (!parent) throw EXmlSaveError("the XML document has no root element");
    std::string n = ValidName(name, "element");
    std::string an, av;
    if (!attrName.empty()) {
        an = ValidName(attrName, "attribute");
        av = ToDom(attrValue, n + "@" + an);
    }
    // xmlNewTextChild stores the text as it is; the serialiser escapes it.
    xmlNodePtr node = xmlNewTextChild(parent, nullptr, X(n), text ? X(*text) : nullptr);
    if (!node) throw EXmlSaveError("cannot create the element \"" + n + "\"");
    if (!an.empty() && !xmlNewProp(node, X(an), X(av)))
        throw EXmlSaveError("cannot set the attribute \"" + an + "\"");
    return node;
}

xmlNodePtr TXmlSaveDoc::AddNode(xmlNodePtr parent, std::string_view name, std::string_view attrValue,
                                std::string_view attrName) {
    return NewChild(parent, name, attrValue, attrName, nullptr);
}

void TXmlSaveDoc::AddTextNode(xmlNodePtr parent, std::string_view name, std::string_view attrValue,
                              std::string_view attrName, std::string_view text) {
    // The element's name as the repair names it; NewChild checks it.
    std::string t = ToDom(text, platform::SjisToUtf8(name));
    NewChild(parent, name, attrValue, attrName, &t);
}

void TXmlSaveDoc::SaveToFile(const std::filesystem::path& file, const std::function<bool()>& stillWanted) {
    // Ask for the converter first: the dump itself only prints a complaint and
    // returns nothing when the encoding is unknown.
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding_.c_str());
    if (!handler) throw EXmlSaveError("the XML library has no converter for the encoding \"" + encoding_ + "\"");
    xmlCharEncCloseFunc(handler);

    xmlChar* raw = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc_, &raw, &size, encoding_.c_str());
    std::unique_ptr<xmlChar, XmlFree> bytes(raw);
    if (!bytes || size <= 0)
        throw EXmlSaveError("cannot serialise the XML document for " + file.string());
    try {
        platform::WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.get()), size_t(size)),
                                  stillWanted);
    } catch (const EWriteWithdrawn&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw EXmlSaveError(e.what());
    }
}

}  // namespace zr::platform
