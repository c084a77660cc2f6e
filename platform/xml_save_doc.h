#pragma once

#include <libxml/tree.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

// Raised for whatever the XML library refuses: an invalid element or attribute
// name, a name or value holding a control character XML 1.0 cannot carry
// (anything below 0x20 but tab, LF and CR), an encoding it has no converter
// for, a file that cannot be written.
class EXmlSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The in-memory document of one intermediate file and the four operations the
// descriptor and the builder write it with.
//
// Every name and value handed in is Shift_JIS text as read from the databases.
// It is escaped once by Escape() before it goes into the document, and the
// serialiser escapes it again on output: the importing application expects the
// five markup characters escaped twice in the file (A&B is written A&amp;amp;B
// and reads back as A&amp;B).
//
// Nodes handed out are owned by the document and stay valid until the writer
// is destroyed.
class TXmlSaveDoc {
public:
    // The declaration's version and encoding (the export uses "1.0" and
    // "Shift_JIS"); standalone is written only when non-empty ("yes" or "no").
    TXmlSaveDoc(std::string_view version, std::string_view standalone, std::string_view encoding);
    ~TXmlSaveDoc();
    TXmlSaveDoc(const TXmlSaveDoc&) = delete;
    TXmlSaveDoc& operator=(const TXmlSaveDoc&) = delete;

    // "&" first, then "<", ">", the double and the single quote, so the
    // entities produced by the later steps are not escaped again.
    static std::string Escape(std::string_view text);

    // Creates the document element (replacing any earlier one); an empty
    // namespace URI means none.
    xmlNodePtr CreateRoot(std::string_view name, std::string_view namespaceUri);
    // Appends an element to parent, or to the document element when parent is
    // null. The attribute is set only when its name is non-empty.
    xmlNodePtr AddNode(xmlNodePtr parent, std::string_view name, std::string_view attrValue = {},
                       std::string_view attrName = {});
    // As AddNode, with the element's text set to the escaped text.
    void AddTextNode(xmlNodePtr parent, std::string_view name, std::string_view attrValue,
                     std::string_view attrName, std::string_view text);

    // Serialises the document in the declared encoding and replaces the file
    // only with the complete result; on any failure an existing file is left
    // as it was. stillWanted is asked just before the file is put in place
    // (see WriteFileAtomic): a run stopped meanwhile ends with
    // EWriteWithdrawn and replaces nothing.
    void SaveToFile(const std::filesystem::path& file, const std::function<bool()>& stillWanted = {});

    xmlDocPtr Document() const { return doc_; }
    xmlNodePtr Root() const { return xmlDocGetRootElement(doc_); }
    // Bytes of the text handed in that were not valid Shift_JIS; each reached
    // the document as U+FFFD.
    int InvalidBytes() const { return invalidBytes_; }

    // A value the writer changed so that the file can carry it, by the
    // element (or "element@attribute") it went into: control characters
    // dropped (XML 1.0 has no form for anything below 0x20 but tab, CR and
    // LF, not even a character reference) and bytes that were no Shift_JIS
    // (each became U+FFFD).
    struct TTextRepair {
        std::string Element;
        int ControlCharacters = 0;
        int InvalidBytes = 0;
    };
    const std::vector<TTextRepair>& Repairs() const { return repairs_; }

private:
    // A value for the document, with what had to change recorded under the
    // element; a name that would have to change is refused instead.
    std::string ToDom(std::string_view sjis, std::string_view element, bool isName = false);
    std::string ValidName(std::string_view sjisName, const char* what);
    xmlNodePtr NewChild(xmlNodePtr parent, std::string_view name, std::string_view attrValue,
                        std::string_view attrName, const std::string* text);

    xmlDocPtr doc_ = nullptr;
    std::string encoding_;
    int invalidBytes_ = 0;
    std::vector<TTextRepair> repairs_;
};

}  // namespace zr::platform
