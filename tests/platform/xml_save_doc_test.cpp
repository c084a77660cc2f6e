#include "platform/xml_save_doc.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace zr::platform {

namespace {

namespace fs = std::filesystem;

// Shift_JIS (code page 932) bytes written out by hand so the expectations do
// not depend on the converter under test: ① 87 40, ～ 81 60, 髙 FB FC, and two
// characters whose trail byte is "\" (表 95 5C, ソ 83 5C).
constexpr char kSjisText[] = "\x87\x40\x81\x60\xFB\xFC\x95\x5C\x83\x5C";
constexpr char kUtf8Text[] = "①～髙表ソ";
constexpr char kDecl[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n";

class XmlSaveDocTest : public ::testing::Test {
protected:
    std::string Saved(TXmlSaveDoc& doc) {
        fs::path file = tmp_ / "out.xml";
        doc.SaveToFile(file);
        return platform::ReadFileBytes(file);
    }

    test::TempDir tmp_;
};

std::string Content(xmlNodePtr node) {
    xmlChar* c = xmlNodeGetContent(node);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

std::string Attr(xmlNodePtr node, const char* name) {
    xmlChar* c = xmlGetProp(node, BAD_CAST name);
    std::string s = c ? reinterpret_cast<const char*>(c) : "<none>";
    xmlFree(c);
    return s;
}

TEST(XmlEscape, ReplacesTheFiveCharactersAmpersandFirst) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"", ""},
        {"A&B", "A&amp;B"},
        {"&amp;", "&amp;amp;"},
        {"<a href=\"x\">'", "&lt;a href=&quot;x&quot;&gt;&apos;"},
        {"\"'<>", "&quot;&apos;&lt;&gt;"},
        {kSjisText, kSjisText},
    };
    for (const Case& c : cases) EXPECT_EQ(TXmlSaveDoc::Escape(c.in), c.out) << c.in;
}

TEST_F(XmlSaveDocTest, WritesCodePage932BytesAndEscapesTwice) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    xmlNodePtr root = doc.CreateRoot("REPORT", "");
    doc.AddTextNode(root, "NAME", "", "", kSjisText);
    doc.AddTextNode(root, "MARK", "\"x'", "kind", "A&B<>\"'");

    const std::string expected = std::string(kDecl) + "<REPORT><NAME>" + kSjisText +
                                 "</NAME><MARK kind=\"&amp;quot;x&amp;apos;\">"
                                 "A&amp;amp;B&amp;lt;&amp;gt;&amp;quot;&amp;apos;</MARK></REPORT>\n";
    EXPECT_EQ(Saved(doc), expected);
    EXPECT_EQ(doc.InvalidBytes(), 0);

    // A standard parser honouring the declaration gets the characters back and
    // the values once escaped, which is what the importing application reads.
    xmlDocPtr parsed = xmlReadFile((tmp_ / "out.xml").c_str(), nullptr, XML_PARSE_NONET);
    ASSERT_NE(parsed, nullptr);
    xmlNodePtr name = xmlDocGetRootElement(parsed)->children;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Content(name), kUtf8Text);
    EXPECT_EQ(Content(name->next), "A&amp;B&lt;&gt;&quot;&apos;");
    EXPECT_EQ(Attr(name->next, "kind"), "&quot;x&apos;");
    xmlFreeDoc(parsed);
}

TEST_F(XmlSaveDocTest, NodeLayout) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    xmlNodePtr root = doc.CreateRoot("R", "");
    xmlNodePtr top = doc.AddNode(nullptr, "TOP");
    EXPECT_EQ(top->parent, root);
    doc.AddNode(top, "NOATTR", "ignored", "");
    doc.AddNode(top, "EMPTYATTR", "", "a");
    doc.AddTextNode(root, "EMPTY", "", "", "");
    doc.AddTextNode(nullptr, "LAST", "1", "n", "x");

    EXPECT_EQ(Saved(doc), std::string(kDecl) +
                              "<R><TOP><NOATTR/><EMPTYATTR a=\"\"/></TOP><EMPTY></EMPTY>"
                              "<LAST n=\"1\">x</LAST></R>\n");
}

TEST_F(XmlSaveDocTest, DeclarationCarriesStandaloneAndRootNamespace) {
    TXmlSaveDoc doc("1.0", "yes", "Shift_JIS");
    doc.CreateRoot("REPORT", "urn:a&b");
    doc.AddNode(nullptr, "CHILD");
    // The library writes namespace names as they are, so the URI carries the
    // writer's escaping only.
    EXPECT_EQ(Saved(doc),
              "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\n"
              "<REPORT xmlns=\"urn:a&amp;b\"><CHILD/></REPORT>\n");
}

TEST_F(XmlSaveDocTest, RefusesWhatTheLibraryRefuses) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    EXPECT_THROW(doc.AddNode(nullptr, "X"), EXmlSaveError);  // no document element yet
    EXPECT_THROW(doc.CreateRoot("1REPORT", ""), EXmlSaveError);
    xmlNodePtr root = doc.CreateRoot("REPORT", "");
    for (const char* bad : {"", "A B", "A&B", "<A>", "A\"B", "a:b", "a:b:c", "\x8b\x8b"})
        EXPECT_THROW(doc.AddNode(root, bad), EXmlSaveError) << bad;
    EXPECT_THROW(doc.AddNode(root, "A", "v", "x y"), EXmlSaveError);
    EXPECT_THROW(doc.AddTextNode(root, "A", "v", "1x", "t"), EXmlSaveError);
    EXPECT_EQ(xmlChildElementCount(root), 0u);
    EXPECT_THROW(TXmlSaveDoc("1.0", "maybe", "Shift_JIS"), EXmlSaveError);
}

TEST_F(XmlSaveDocTest, SaveReplacesAFileOnlyWithACompleteDocument) {
    fs::path file = tmp_ / "out.xml";
    platform::WriteFileAtomic(file, "previous export");

    TXmlSaveDoc unknown("1.0", "", "NO-SUCH-ENCODING");
    unknown.CreateRoot("REPORT", "");
    EXPECT_THROW(unknown.SaveToFile(file), EXmlSaveError);
    EXPECT_EQ(platform::ReadFileBytes(file), "previous export");

    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRoot("REPORT", "");
    EXPECT_THROW(doc.SaveToFile(tmp_ / "missing" / "out.xml"), EXmlSaveError);
    doc.SaveToFile(file);
    EXPECT_EQ(platform::ReadFileBytes(file), std::string(kDecl) + "<REPORT/>\n");
}

TEST_F(XmlSaveDocTest, BrokenShiftJisIsCountedNotDropped) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    xmlNodePtr root = doc.CreateRoot("R", "");
    doc.AddTextNode(root, "T", "", "", "A\x81");  // a lead byte without its trail byte
    EXPECT_EQ(doc.InvalidBytes(), 1);
    // U+FFFD has no code page 932 form; it reaches the file as a reference.
    EXPECT_EQ(Saved(doc), std::string(kDecl) + "<R><T>A&#65533;</T></R>\n");
}

// XML 1.0 has no form for the control characters but tab and the line ends,
// not even &#31;: a value loses them and the loss is recorded under its
// element; bytes that are no Shift_JIS are recorded too. A name holding one
// is refused. Tab and the line ends are kept.
TEST_F(XmlSaveDocTest, ControlCharactersAreDroppedAndRecordedTabAndLineEndsKept) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    xmlNodePtr root = doc.CreateRoot("R", "");
    doc.AddTextNode(root, "NAME", "", "", std::string("\x8eR\x01\x93" "c\x1b", 6));  // 山 ^A 田 ESC
    doc.AddTextNode(root, "NUL", "", "", std::string("a\0b", 3));
    doc.AddTextNode(root, "T", std::string("x\x1Fy"), "A", "plain");
    doc.AddTextNode(root, "BROKEN", "", "", "\x82\xff");
    EXPECT_THROW(doc.AddNode(root, std::string("B\x01"), "", ""), EXmlSaveError);
    ASSERT_EQ(doc.Repairs().size(), 4u);
    EXPECT_EQ(doc.Repairs()[0].Element, "NAME");
    EXPECT_EQ(doc.Repairs()[0].ControlCharacters, 2);
    EXPECT_EQ(doc.Repairs()[1].Element, "NUL");
    EXPECT_EQ(doc.Repairs()[2].Element, "T@A");
    EXPECT_EQ(doc.Repairs()[3].Element, "BROKEN");
    EXPECT_EQ(doc.Repairs()[3].ControlCharacters, 0);
    EXPECT_GT(doc.Repairs()[3].InvalidBytes, 0);

    const std::string kept = "a\tb\r\nc\rd\ne";
    doc.AddTextNode(root, "K", kept, "A", kept);
    EXPECT_EQ(doc.Repairs().size(), 4u) << "nothing to repair in tab and line ends";
    fs::path file = tmp_ / "out.xml";
    doc.SaveToFile(file);
    xmlDocPtr parsed = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    ASSERT_NE(parsed, nullptr) << "the file must parse";
    xmlNodePtr n = xmlDocGetRootElement(parsed)->children;
    EXPECT_EQ(Content(n), "山田");
    EXPECT_EQ(Content(n->next), "ab");
    EXPECT_EQ(Attr(n->next->next, "A"), "xy");
    xmlNodePtr k = xmlDocGetRootElement(parsed)->last;
    EXPECT_EQ(Content(k), kept);
    EXPECT_EQ(Attr(k, "A"), kept);
    xmlFreeDoc(parsed);
}

}  // namespace
}  // namespace zr::platform
