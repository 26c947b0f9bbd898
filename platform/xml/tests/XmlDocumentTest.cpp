/*
 * The tests run XML bytes and texts through TXMLDocument and check the result through TXMLNode
 * handles, exception messages or the saved output. XmlDocumentTest gives each test its own
 * temporary directory, into which Write puts input files. The encoding suite builds on the same
 * fixture and feeds it bytes that Encode has converted from the UTF-8 literals. Loads that must
 * fail are compared with the complete message and line number, so a change of wording breaks a
 * test. Source literals with umlauts are compared as UTF-8 bytes, so this source must stay UTF-8.
 */
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/rtl/OS.h"

namespace {

// Converts a UTF-8 text to another encoding with the C library's converter, so each test file
// holds the bytes another system would have written.
std::string Encode(const std::string& AText, const std::string& AEncoding) {
  iconv_t cd = iconv_open(AEncoding.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter " + AEncoding);
  // Four output bytes per input byte plus 16 leave ample room for the encodings used here. iconv
  // counts outLeft down as it writes, so the difference is the result's length: "ü" has 2 bytes,
  // gets a buffer of 24, and as ISO-8859-1 leaves 23 free, which gives 1 byte.
  std::string in = AText, out(AText.size() * 4 + 16, '\0');
  char* inp = in.data();
  char* outp = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  // Closed before the result is checked, so the descriptor is also released when the conversion
  // throws.
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("cannot convert to " + AEncoding);
  out.resize(out.size() - outLeft);
  return out;
}

class XmlDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in the string itself, which is why it gets the
    // writable buffer and pattern holds the real directory name afterwards. When it fails, the
    // assertion leaves SetUp with FDir still empty and the test body does not run.
    std::string pattern = GetTempDirectory() + "qelxmlXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  // Writes the bytes unchanged under the test's directory and returns the full path, which the
  // error messages are expected to quote.
  std::string Write(const std::string& AName, const std::string& ABytes) {
    SaveStringToFile(FDir + AName, ABytes);
    return FDir + AName;
  }

  std::string FDir;
};

struct EncodingCase {
  const char* Label;
  const char* Iconv;        // how the file's bytes are produced
  const char* Declared;     // encoding named in the declaration, "" for none
  const char* Bom;          // bytes before the text
  // A std::string, because the UTF-16 markers contain zero bytes at which a C string would end.
  std::string SavedMarker;  // how "ü" looks in the saved file
};

// Found by GoogleTest through the parameter's namespace; failures then show the label instead of a
// raw dump of the struct.
void PrintTo(const EncodingCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Label;
}

class XmlEncodingTest : public XmlDocumentTest,
                        public ::testing::WithParamInterface<EncodingCase> {};

// A definition file written elsewhere keeps its German caption, and saving writes it back in the
// encoding its declaration names.
TEST_P(XmlEncodingTest, CaptionSurvivesLoadAndSave) {
  const EncodingCase& c = GetParam();
  // An empty Declared leaves the encoding attribute out altogether, so the loader has to manage
  // without a declared name.
  std::string decl = std::string("<?xml version=\"1.0\"") +
                     (*c.Declared ? std::string(" encoding=\"") + c.Declared + "\"" : "") + "?>";
  // Latin-1 has no euro sign.
  const std::string note =
      std::string(c.Iconv) == "ISO-8859-1" ? "Preis in EUR für Größe" : "Preis in € für Größe";
  std::string text =
      decl + "\n<DataObject>\n  <Field Caption=\"Gültig ab\" Name=\"GueltigAb\"/>\n  <Note>" +
      note + "</Note>\n</DataObject>\n";
  // The byte-order mark is put in front after the conversion, because a converter for UTF-16LE or
  // UTF-16BE, with the byte order named, writes none itself.
  std::string file = Write("in.xml", std::string(c.Bom) + Encode(text, c.Iconv));

  TXMLDocument doc;
  doc.LoadFromFile(file);
  EXPECT_EQ(doc.DocumentElement().Child(0).GetAttribute("Caption"), "Gültig ab");
  EXPECT_EQ(doc.DocumentElement().Child(1).Text(), note);

  std::string saved = FDir + "out.xml";
  doc.SaveToFile(saved);
  // The raw bytes are searched because loading the file again would also succeed if it had been
  // saved in a different encoding from the declared one.
  EXPECT_NE(LoadFileToString(saved).find(c.SavedMarker), std::string::npos);
  TXMLDocument again;
  again.LoadFromFile(saved);
  EXPECT_EQ(again.DocumentElement().Child(0).GetAttribute("Caption"), "Gültig ab");
  EXPECT_EQ(again.DocumentElement().Child(1).Text(), note);
}

// The UTF-16 markers pass their length 4, since the first zero byte would otherwise end them. "Gü"
// is 47 00 FC 00 in little-endian and 00 47 00 FC in big-endian order, so these cases also check
// that saving keeps the byte order. The windows-1252 marker is taken from the note, where the euro
// sign is the single byte 80. Labels become part of the test names and must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Encodings, XmlEncodingTest,
    ::testing::Values(
        EncodingCase{"Utf8", "UTF-8", "UTF-8", "", "\xC3\xBC"},
        EncodingCase{"Utf8Undeclared", "UTF-8", "", "", "\xC3\xBC"},
        EncodingCase{"Utf8Bom", "UTF-8", "UTF-8", "\xEF\xBB\xBF", "\xC3\xBC"},
        EncodingCase{"Utf16LeBom", "UTF-16LE", "UTF-16", "\xFF\xFE", std::string("G\0\xFC\0", 4)},
        EncodingCase{"Utf16BeBom", "UTF-16BE", "UTF-16", "\xFE\xFF", std::string("\0G\0\xFC", 4)},
        EncodingCase{"Latin1", "ISO-8859-1", "ISO-8859-1", "", "G\xFCltig"},
        EncodingCase{"Windows1252", "WINDOWS-1252", "windows-1252", "", "in \x80 f\xFCr"}),
    [](const ::testing::TestParamInfo<EncodingCase>& AInfo) { return AInfo.param.Label; });

TEST_F(XmlDocumentTest, MalformedFileNamesFileLineAndReason) {
  struct Case {
    const char* Bytes;
    int Line;
    const char* Reason;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\n<a>\n  <b></c>\n</a>\n", 3,
       "Opening and ending tag mismatch: b line 3 and c"},
      {"<a>\n<b Caption=\"G\xFCltig\"/>\n</a>\n", 2,
       "Input is not proper UTF-8, indicate encoding ! Bytes: 0xFC 0x6C 0x74 0x69"},
      {"<?xml version=\"1.0\" encoding=\"klingon\"?>\n<a/>\n", 1, "Unsupported encoding klingon"},
      {"<a>\n<p:b/>\n</a>\n", 2, "Namespace prefix p on b is not defined"},
      {"", 1, "Document is empty"},
  };
  for (const Case& c : cases) {
    std::string file = Write("broken.xml", c.Bytes);
    TXMLDocument doc;
    try {
      doc.LoadFromFile(file);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.Bytes;
    } catch (const EXMLDocError& e) {
      EXPECT_EQ(e.Message(),
                "XML-Datei '" + file + "', Zeile " + std::to_string(c.Line) + ": " + c.Reason);
      EXPECT_STREQ(e.ClassName(), "EXMLDocError");
    }
    EXPECT_FALSE(doc.Active());
  }
}

// Covers both ways to fail: a file that cannot be opened, and a text that breaks off after the
// parser has begun.
TEST_F(XmlDocumentTest, FailedLoadKeepsPreviousDocument) {
  TXMLDocument doc;
  doc.LoadFromXML("<Root A=\"1\"/>");
  EXPECT_THROW(doc.LoadFromFile(FDir + "missing.xml"), EFOpenError);
  EXPECT_THROW(doc.LoadFromXML("<Root>"), EXMLDocError);
  EXPECT_EQ(doc.DocumentElement().GetAttribute("A"), "1");
}

// Each entity holds ten references to the one before: e0 has 10 characters, e1 has 100, and e9
// would have 10 to the power of 10. A text of about 1 KB would thus grow to some 10 GB.
TEST_F(XmlDocumentTest, EntityExpansionBombIsRejected) {
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e0 \"xxxxxxxxxx\">\n";
  for (int i = 1; i < 10; ++i) {
    std::string prev = "&e" + std::to_string(i - 1) + ";";
    text += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) text += prev;
    text += "\">\n";
  }
  text += "]>\n<r>&e9;</r>\n";
  TXMLDocument doc;
  EXPECT_THROW(doc.LoadFromXML(text), EXMLDocError);
}

// One internal entity of 50 KB referenced 4,000 times in an attribute: libxml2's own guard lets
// it through and expands it to 200 MB, joining the value piece by piece. The declaration is
// refused before any entity is declared.
TEST_F(XmlDocumentTest, AttributeEntityBombIsRefusedBeforeExpansion) {
  // The references take 4,000 times 4 bytes, so the whole file stays below 70 KB while its
  // expanded attribute would have 4,000 times 50,000 characters.
  std::string refs;
  for (int i = 0; i < 4000; ++i) refs += "&e;";
  const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE DataObject [\n<!ENTITY e \"" +
                           std::string(50000, 'x') + "\">\n]>\n<DataObject Caption=\"" + refs +
                           "\"/>\n";
  const std::string file = Write("invBomb.dod", text);
  TXMLDocument doc;
  try {
    doc.LoadFromFile(file);
    ADD_FAILURE() << "bomb loaded";
  } catch (const EXMLDocError& e) {
    EXPECT_EQ(e.Message(), "XML-Datei '" + file +
                               "', Zeile 2: Eine Dokumenttypdeklaration (<!DOCTYPE>) ist nicht "
                               "erlaubt");
  }
  // The same text without a file: the message starts with "XML-Text" in place of the file name,
  // and the line stays 2.
  try {
    doc.LoadFromXML(text);
    ADD_FAILURE() << "bomb loaded from text";
  } catch (const EXMLDocError& e) {
    EXPECT_EQ(e.Message(),
              "XML-Text, Zeile 2: Eine Dokumenttypdeklaration (<!DOCTYPE>) ist nicht erlaubt");
  }
  EXPECT_FALSE(doc.Active());
}

// Faults that libxml2 describes in its own terms ("use XML_PARSE_HUGE option", a grammar
// production's name) are told in the library's words, with file and line.
TEST_F(XmlDocumentTest, LimitsAndDoctypeAreToldInOwnWords) {
  const std::string doctype = "Eine Dokumenttypdeklaration (<!DOCTYPE>) ist nicht erlaubt";
  std::string deep = "<a>\n\n";
  for (int i = 0; i < 300; ++i) deep += "<b>";
  for (int i = 0; i < 300; ++i) deep += "</b>";
  deep += "\n</a>\n";
  struct Case {
    const char* Label;
    std::string Bytes;
    int Line;
    std::string Reason;
  };
  // The name and the attribute value are one character over their limits. The long text consists
  // of two runs of 6,000,000 characters around an entity reference; neither exceeds 10,000,000
  // alone, so the case passes only if the limit applies to the joined text. Each faulty construct
  // sits in the line its case expects.
  const Case cases[] = {
      {"internal subset", "<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!ENTITY e \"x\">\n]>\n<a/>\n",
       2, doctype},
      {"external DTD", "<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE a SYSTEM \"a.dtd\">\n<a/>\n",
       3, doctype},
      {"bare DOCTYPE", "<!DOCTYPE a>\n<a/>\n", 1, doctype},
      {"DOCTYPE without name", "<?xml version=\"1.0\"?>\n<!DOCTYPE>\n<a/>\n", 2, doctype},
      {"DOCTYPE without URI", "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM>\n<a/>\n", 2, doctype},
      {"deep nesting", deep, 3, "Elemente sind tiefer als 256 Ebenen verschachtelt"},
      {"long name", "<a>\n<" + std::string(50001, 'b') + "/>\n</a>\n", 2,
       "Ein Name ist länger als 50000 Zeichen"},
      {"long attribute", "<a>\n<b c=\"" + std::string(10000001, 'x') + "\"/>\n</a>\n", 2,
       "Ein Attributwert ist länger als 10000000 Zeichen"},
      {"long text",
       "<a>\n" + std::string(6000000, 'x') + "&amp;" + std::string(6000000, 'x') + "</a>\n", 2,
       "Ein Text ist länger als 10000000 Zeichen"},
  };
  for (const Case& c : cases) {
    std::string file = Write("bad.xml", c.Bytes);
    TXMLDocument doc;
    try {
      doc.LoadFromFile(file);
      // Names the case by its label, since the bytes can run to millions of characters.
      ADD_FAILURE() << "no error for " << c.Label;
    } catch (const EXMLDocError& e) {
      EXPECT_EQ(e.Message(),
                "XML-Datei '" + file + "', Zeile " + std::to_string(c.Line) + ": " + c.Reason)
          << c.Label;
    }
    EXPECT_FALSE(doc.Active()) << c.Label;
  }
}

TEST_F(XmlDocumentTest, NewDocumentSavesIndentedAndLoadsBack) {
  TXMLDocument doc;
  doc.SetOptions(doNodeAutoIndent);
  EXPECT_FALSE(doc.Active());
  EXPECT_EQ(doc.XML(), "");
  // The namespace becomes the default one, so the unprefixed elements appended below inherit it
  // and the saved text declares it once, on the root.
  TXMLNode root = doc.CreateDocumentElement("DataObject", "urn:qel:dod");
  doc.SetEncoding("UTF-8");
  doc.SetVersion("1.0");
  EXPECT_TRUE(doc.Active());
  root.SetAttribute("SQL", "a < b & c \"d\"");
  TXMLNode tables = root.AppendElement("Tables");
  tables.AppendElement("Table").SetAttribute("Name", "Objekt");
  tables.AppendElement("Table").SetAttribute("Name", "Größe");
  root.AppendElement("Note").SetText("1 & 2 < 3");

  std::string file = FDir + "new.dod";
  doc.SaveToFile(file);
  std::string saved = LoadFileToString(file);
  EXPECT_EQ(saved,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<DataObject xmlns=\"urn:qel:dod\" SQL=\"a &lt; b &amp; c &quot;d&quot;\">\n"
            "  <Tables>\n"
            "    <Table Name=\"Objekt\"/>\n"
            "    <Table Name=\"Größe\"/>\n"
            "  </Tables>\n"
            "  <Note>1 &amp; 2 &lt; 3</Note>\n"
            "</DataObject>\n");
  // Equal only because the declared encoding is UTF-8, the one that XML() writes in.
  EXPECT_EQ(doc.XML(), saved);

  TXMLDocument loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.Encoding(), "UTF-8");
  EXPECT_EQ(loaded.Version(), "1.0");
  TXMLNode lroot = loaded.DocumentElement();
  EXPECT_EQ(lroot.NodeName(), "DataObject");
  EXPECT_EQ(lroot.NamespaceURI(), "urn:qel:dod");
  EXPECT_EQ(lroot.GetAttribute("SQL"), "a < b & c \"d\"");
  // Exactly two children shows that the line breaks and indentation of the saved file did not come
  // back as text nodes.
  ASSERT_EQ(lroot.ChildCount(), 2);
  EXPECT_EQ(lroot.Child(0).NamespaceURI(), "urn:qel:dod");
  EXPECT_EQ(lroot.Child(0).Child(1).GetAttribute("Name"), "Größe");
  EXPECT_EQ(lroot.Child(1).Text(), "1 & 2 < 3");
}

TEST_F(XmlDocumentTest, WithoutIndentTextStaysOnOneLine) {
  TXMLDocument doc;
  // The whitespace around the inner element is dropped on loading and, without doNodeAutoIndent,
  // nothing replaces it on output.
  doc.LoadFromXML("<a>\n  <b/>\n</a>");
  EXPECT_EQ(doc.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b/></a>\n");
}

TEST_F(XmlDocumentTest, PrefixedRootAndChildrenShareTheNamespace) {
  TXMLDocument doc;
  TXMLNode root = doc.CreateDocumentElement("q:Root", "urn:x");
  TXMLNode child = root.AppendElement("q:Child");
  EXPECT_EQ(root.NodeName(), "q:Root");
  EXPECT_EQ(root.LocalName(), "Root");
  EXPECT_EQ(child.NodeName(), "q:Child");
  EXPECT_EQ(child.NamespaceURI(), "urn:x");
  // The root binds "urn:x" to the prefix q and declares no default namespace, so a name without
  // prefix ends up in none.
  EXPECT_EQ(root.AppendElement("Plain").NamespaceURI(), "");
  EXPECT_THROW(root.AppendElement("1abc"), EXMLDocError);
  EXPECT_THROW(root.SetAttribute("a b", "x"), EXMLDocError);
  EXPECT_THROW(doc.SetEncoding("klingon"), EXMLDocError);
}

TEST_F(XmlDocumentTest, TextIsReadAsUtf8WhateverItsDeclarationSays) {
  TXMLDocument doc;
  // Read as ISO-8859-1, the two UTF-8 bytes of "ü" would turn into two characters and the
  // comparison would fail.
  doc.LoadFromXML("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a C=\"Gültig ab\"/>");
  EXPECT_EQ(doc.DocumentElement().GetAttribute("C"), "Gültig ab");
  EXPECT_EQ(doc.Encoding(), "UTF-8");
}

TEST_F(XmlDocumentTest, NodeNavigation) {
  TXMLDocument doc;
  doc.LoadFromXML(
      "<Root Name=\"r\"><!-- note --><Tables><Table Name=\"A\"/></Tables>text<Views/></Root>");
  TXMLNode root = doc.DocumentElement();
  TXMLNode top = root.ParentNode();
  EXPECT_EQ(top.NodeType(), TXMLNodeType::Document);
  EXPECT_EQ(top.NodeName(), "#document");
  EXPECT_TRUE(top.ParentNode().IsNull());
  EXPECT_EQ(top, doc.Node());

  struct Expected {
    TXMLNodeType Type;
    const char* Name;
    const char* Text;
  };
  const Expected children[] = {{TXMLNodeType::Comment, "#comment", " note "},
                               {TXMLNodeType::Element, "Tables", ""},
                               {TXMLNodeType::Text, "#text", "text"},
                               {TXMLNodeType::Element, "Views", ""}};
  ASSERT_EQ(root.ChildCount(), 4);
  // Walks the sibling chain in step with the index, so both ways of reaching a child must give the
  // same node and the chain must end after the fourth.
  TXMLNode sibling = root.FirstChild();
  for (int i = 0; i < 4; ++i) {
    TXMLNode child = root.Child(i);
    EXPECT_EQ(child.NodeType(), children[i].Type) << i;
    EXPECT_EQ(child.NodeName(), children[i].Name) << i;
    EXPECT_EQ(child.Text(), children[i].Text) << i;
    EXPECT_EQ(child.ParentNode(), root);
    EXPECT_EQ(sibling, child);
    sibling = sibling.NextSibling();
  }
  EXPECT_TRUE(sibling.IsNull());
  EXPECT_THROW(root.Child(4), EListError);
  EXPECT_THROW(root.Child(-1), EListError);

  TXMLNode attr = root.Attribute("Name");
  EXPECT_EQ(attr.NodeType(), TXMLNodeType::Attribute);
  EXPECT_EQ(attr.NodeName(), "Name");
  EXPECT_EQ(attr.Text(), "r");
  EXPECT_EQ(attr.ParentNode(), root);
  EXPECT_TRUE(root.HasAttribute("Name"));
  EXPECT_FALSE(root.HasAttribute("name"));
  EXPECT_TRUE(root.Attribute("Missing").IsNull());
  EXPECT_EQ(root.GetAttribute("Missing"), "");

  // Setting an existing attribute keeps its node, so a handle taken earlier compares equal and
  // sees the new value.
  EXPECT_EQ(root.SetAttribute("Name", "neu"), attr);
  EXPECT_EQ(attr.Text(), "neu");
  // The ampersand is plain text here, not the start of an entity reference, and must come back
  // unchanged.
  attr.SetText("a&b");
  EXPECT_EQ(root.GetAttribute("Name"), "a&b");
  TXMLNode added = root.SetAttribute("Extra", "1");
  EXPECT_EQ(root.GetAttribute("Extra"), "1");
  EXPECT_EQ(added.ParentNode(), root);

  TXMLNode views = root.Child(3);
  TXMLNode view = views.AppendElement("View");
  EXPECT_EQ(views.ChildCount(), 1);
  EXPECT_EQ(views.Child(0), view);
  EXPECT_THROW(TXMLNode().NodeName(), EXMLDocError);
}

TEST_F(XmlDocumentTest, HandlesOutliveTheDocumentAndReplacedContent) {
  TXMLNode table;
  TXMLNode oldText;
  {
    TXMLDocument doc;
    doc.LoadFromXML("<Root><Tables><Table Name=\"A\">alt</Table></Tables></Root>");
    table = doc.DocumentElement().Child(0).Child(0);
    oldText = table.Child(0);
    // Replaces the text node that oldText refers to. The old node is detached but not freed, so
    // below it still has its content and no parent.
    table.SetText("neu");
    doc.SetActive(false);
    EXPECT_TRUE(doc.DocumentElement().IsNull());
  }
  EXPECT_EQ(table.GetAttribute("Name"), "A");
  EXPECT_EQ(table.Text(), "neu");
  EXPECT_EQ(oldText.Text(), "alt");
  EXPECT_TRUE(oldText.ParentNode().IsNull());
  EXPECT_EQ(table.ParentNode().NodeName(), "Tables");
}

TEST_F(XmlDocumentTest, InactiveDocumentRefusesWork) {
  TXMLDocument doc;
  EXPECT_THROW(doc.SaveToFile(FDir + "x.xml"), EXMLDocError);
  EXPECT_THROW(doc.SetEncoding("UTF-8"), EXMLDocError);
  // Activation creates an empty tree with version 1.0 but no root element.
  doc.SetActive(true);
  EXPECT_TRUE(doc.DocumentElement().IsNull());
  EXPECT_EQ(doc.Version(), "1.0");
}

}  // namespace
