#pragma once

// The intermediate file read back through libxml2 as the importing
// application reads it (Shift_JIS by its declaration), as a plain tree.
#include <libxml/parser.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr::test {

struct XmlNode {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::string text;  // UTF-8, the element's own text
    std::vector<XmlNode> children;

    // The only child of that name; throws when missing or repeated.
    const XmlNode& operator[](const std::string& child) const {
        const XmlNode* found = nullptr;
        for (const XmlNode& c : children)
            if (c.name == child) {
                if (found) throw std::runtime_error("repeated element " + child + " in " + name);
                found = &c;
            }
        if (!found) throw std::runtime_error("no element " + child + " in " + name);
        return *found;
    }
    std::vector<std::string> ChildNames() const {
        std::vector<std::string> names;
        for (const XmlNode& c : children) names.push_back(c.name);
        return names;
    }
    bool operator==(const XmlNode&) const = default;
};

// Visits the node and every element below it, depth first.
inline void Walk(const XmlNode& n, const std::function<void(const XmlNode&)>& f) {
    f(n);
    for (const XmlNode& c : n.children) Walk(c, f);
}

inline XmlNode ToTree(xmlNodePtr n) {
    XmlNode out;
    out.name = reinterpret_cast<const char*>(n->name);
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        out.attrs[reinterpret_cast<const char*>(a->name)] = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
    }
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) out.children.push_back(ToTree(c));
        else if (c->type == XML_TEXT_NODE && c->content) out.text += reinterpret_cast<const char*>(c->content);
    }
    return out;
}

// The document element of a saved file. The declared encoding is checked too:
// the importing application reads the file by it.
inline XmlNode ReadXmlFile(const std::filesystem::path& file) {
    xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) throw std::runtime_error("cannot parse " + file.string());
    std::string encoding = doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "";
    XmlNode root = ToTree(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    if (encoding != "Shift_JIS") throw std::runtime_error("declared encoding " + encoding);
    return root;
}

}  // namespace zr::test
