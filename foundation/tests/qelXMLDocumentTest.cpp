/*
 * Drives TqelXMLElement, a navigator over the tree held by TqelXMLDocument, through path lookup,
 * iteration over children of one name, attribute reading, node creation and file access. A call
 * starts at the parent passed to it or else at the current node, and raises if there is neither.
 * AllowMissingNodes decides whether a failed lookup gives a null node or the caller's default, or
 * raises; reaching the end of an iteration never raises. The navigator remembers its iteration
 * position between calls, so the order of calls matters, and the tests check that failed lookups
 * leave that position alone.
 */
#include "foundation/qelXMLDocument.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/qelVariant.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/OS.h"

namespace {

const char* const kNoStartNode =
    "TqelXMLBaseNode: Methodenaufruf nicht verfügbar, ParentNode ist nicht vorhanden.";

// A definition-like document: the root has an attribute and a child both named "Views".
const char* const kDefinition =
    "<DataObject MainTableAlias=\"obj\" Views=\"attr\">"
    "<Tables><Table Name=\"A\"/></Tables>"
    "<Fields><Field Name=\"F1\"/><Other/><Field Name=\"F2\"/></Fields>"
    "<Views><View Name=\"Main\"/></Views>"
    "</DataObject>";

// Runs AAction and returns the message of the Exception it raised, or "(none)".
std::string MessageOf(const std::function<void()>& AAction) {
  // Catches only Exception and what derives from it; anything else reaches the test framework and
  // fails the test. "(none)" matches no expected message, so an error that fails to appear shows
  // up as a plain text mismatch.
  try {
    AAction();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(none)";
}

// A short description of a node for table comparisons: "-" for no node, "@name=value" for an
// attribute, "name[Name]" for an element.
std::string Describe(const TXMLNode& ANode) {
  // The null check comes first because the lines below question the node.
  if (!ANode) return "-";
  if (ANode.NodeType() == TXMLNodeType::Attribute)
    return "@" + ANode.NodeName() + "=" + ANode.Text();
  // Without a Name attribute the brackets stay empty, so the Tables element reads "Tables[]".
  return ANode.NodeName() + "[" + ANode.GetAttribute("Name") + "]";
}

class qelXMLDocumentTest : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so no iteration position carries over. The
  // navigator keeps its initial setting of allowing missing nodes; tests that expect errors switch
  // it off.
  void SetUp() override {
    FDoc.SetxmlText(kDefinition);
    FNav.SetCurrentNode(FDoc.DocumentElement());
  }
  TqelXMLDocument FDoc;
  TqelXMLElement FNav;
};

TEST_F(qelXMLDocumentTest, NewNavigatorStartsEmpty) {
  // The using-declarations make inherited members public in Probe so that the initial state can be
  // read directly.
  struct Probe : TqelXMLElement {
    using TqelXMLBaseElement::FLastNodeIndex;
    using TqelXMLBaseElement::FLastParentNode;
    using TqelXMLBaseElement::FPathDelimeter;
  } probe;
  EXPECT_EQ(probe.FLastNodeIndex, -1);
  EXPECT_TRUE(probe.FLastParentNode.IsNull());
  EXPECT_TRUE(probe.CurrentNode().IsNull());
  EXPECT_TRUE(probe.AllowMissingNodes());
  EXPECT_EQ(probe.FPathDelimeter, U'/');
}

TEST_F(qelXMLDocumentTest, PathLookup) {
  struct Case {
    const char* Path;
    bool AllowMissing;
    const char* Expected;  // node description, or the message raised
  };
  // Empty path segments are ignored, so "//Tables//" equals "Tables", and a path without any name
  // yields no node and no error even when missing nodes are forbidden. The attribute is preferred
  // only for the last segment: "Views" gives the attribute, but "Views/View" passes through the
  // element of that name. Error messages quote the whole requested path, not just the segment that
  // failed.
  const Case cases[] = {
      {"Tables", false, "Tables[]"},
      {"/Tables", false, "Tables[]"},
      {"Tables/", false, "Tables[]"},
      {"//Tables//", false, "Tables[]"},
      {"Tables/Table", false, "Table[A]"},
      {"Tables/Table/Name", false, "@Name=A"},
      {"Fields/Field", false, "Field[F1]"},
      {"Views", false, "@Views=attr"},  // the attribute wins over the child element
      {"Views/View", false, "View[Main]"},
      {"MainTableAlias", false, "@MainTableAlias=obj"},
      {"", false, "-"},
      {"///", false, "-"},
      {"Tables/Missing", true, "-"},
      {"Tables/Missing", false,
       "Element oder Atribut 'Tables/Missing' in Pfad '#document/DataObject' wurde nicht "
       "gefunden."},
      {"tables", true, "-"},
      {"tables", false,
       "Element oder Atribut 'tables' in Pfad '#document/DataObject' wurde nicht gefunden."},
      {"Missing/Table", false,
       "Element oder Atribut 'Missing/Table' in Pfad '#document/DataObject' wurde nicht "
       "gefunden."},
  };
  for (const Case& c : cases) {
    FNav.SetAllowMissingNodes(c.AllowMissing);
    std::string got;
    try {
      got = Describe(FNav.GetNodeByName(c.Path));
    } catch (const Exception& e) {
      got = e.Message();
    }
    EXPECT_EQ(got, c.Expected) << "path '" << c.Path << "'";
    // A lookup must not move the current node, whether it succeeds or raises; the next row again
    // starts from the root.
    EXPECT_EQ(FNav.CurrentNode(), FDoc.DocumentElement()) << "path '" << c.Path << "'";
  }
}

TEST_F(qelXMLDocumentTest, PathLookupBelowAGivenParent) {
  FNav.SetAllowMissingNodes(false);
  TXMLNode tables = FNav.GetNodeByName("Tables");
  EXPECT_EQ(Describe(FNav.GetNodeByName("Table", tables)), "Table[A]");
  // Field exists under Fields but not under Tables, so the search stays below the given parent,
  // and the message names that parent's path instead of the current node's.
  EXPECT_EQ(MessageOf([&] { FNav.GetNodeByName("Field", tables); }),
            "Element oder Atribut 'Field' in Pfad '#document/DataObject/Tables' wurde nicht "
            "gefunden.");
}

TEST_F(qelXMLDocumentTest, ChildIteration) {
  TXMLNode fields = FNav.GetNodeByName("Fields");
  // "Views" alone would return the root's attribute, so the element is reached through its child
  // View.
  TXMLNode views = FNav.GetNodeByName("Views/View").ParentNode();
  // Each step: parent, name, FromFirstNode, expected.
  struct Step {
    TXMLNode Parent;
    const char* Name;
    bool FromFirst;
    const char* Expected;
  };
  // The rows share one navigator and depend on their order. After F1 and F2 the search stays
  // exhausted, and repeating the call does not wrap round; FromFirst or a different parent starts
  // it again. The last row finds Other although the search for "field" just before it ran through
  // the same children without a match.
  const Step steps[] = {
      {fields, "Field", false, "Field[F1]"}, {fields, "Field", false, "Field[F2]"},
      {fields, "Field", false, "-"},         {fields, "Field", false, "-"},
      {fields, "Field", true, "Field[F1]"},  {views, "View", false, "View[Main]"},
      {fields, "Field", false, "Field[F1]"},  // another parent in between starts afresh
      {fields, "field", true, "-"},           // names compare with case
      {fields, "Other", false, "Other[]"},
  };
  FNav.SetAllowMissingNodes(false);  // running out of children is never an error
  int i = 0;
  for (const Step& s : steps)
    EXPECT_EQ(Describe(FNav.GetNextChildNode(s.Name, s.Parent, s.FromFirst)), s.Expected)
        << "step " << i++;
}

// A processing instruction reports its target as its name; paths and child iteration take
// elements only, so one named like an element before it is passed over.
TEST(qelXMLDocumentElementsOnly, ProcessingInstructionsNamedLikeElementsAreSkipped) {
  TqelXMLDocument doc;
  doc.SetxmlText(
      "<DataObject><?Tables first?><Tables><?Table t?><Table Name=\"A\"/></Tables>"
      "<Fields><?Field f?><Field Name=\"F1\"/><?Field g?><Field Name=\"F2\"/></Fields>"
      "</DataObject>");
  TqelXMLElement nav;
  nav.SetCurrentNode(doc.DocumentElement());
  nav.SetAllowMissingNodes(false);
  for (const char* path : {"Tables", "Tables/Table", "Fields/Field"}) {
    TXMLNode node = nav.GetNodeByName(path);
    ASSERT_TRUE(node) << path;
    EXPECT_EQ(node.NodeType(), TXMLNodeType::Element) << path;
  }
  EXPECT_EQ(Describe(nav.GetNodeByName("Tables/Table")), "Table[A]");
  // The "t" is the content of a processing instruction inside Tables, not the name of a node, so
  // the path finds nothing.
  EXPECT_EQ(MessageOf([&] { nav.GetNodeByName("Tables/t"); }),
            "Element oder Atribut 'Tables/t' in Pfad '#document/DataObject' wurde nicht "
            "gefunden.");
  const TXMLNode fields = nav.GetNodeByName("Fields");
  std::vector<std::string> got;
  // The first call asks for a fresh start; the following ones continue from the position kept in
  // the navigator until a null node ends the loop.
  for (TXMLNode f = nav.GetNextChildNode("Field", fields, true); f;
       f = nav.GetNextChildNode("Field", fields))
    got.push_back(Describe(f) + (f.NodeType() == TXMLNodeType::Element ? "" : " (no element)"));
  EXPECT_EQ(got, (std::vector<std::string>{"Field[F1]", "Field[F2]"}));
  // Iteration directly below the root must also pass over the instruction that precedes the Tables
  // element.
  EXPECT_EQ(Describe(nav.GetNextChildNode("Tables", doc.DocumentElement(), true)), "Tables[]");
}

TEST_F(qelXMLDocumentTest, ChildIterationFromCurrentNode) {
  // Without a parent argument, iteration runs over the children of the current node, so that is
  // moved to Fields first.
  FNav.SetCurrentNode(FNav.GetNodeByName("Fields"));
  EXPECT_EQ(Describe(FNav.GetNextChildNode("Field")), "Field[F1]");
  EXPECT_EQ(Describe(FNav.GetNextChildNode("Field")), "Field[F2]");
  EXPECT_EQ(Describe(FNav.GetNextChildNode("Field")), "-");
}

TEST_F(qelXMLDocumentTest, FailuresLeaveTheNavigatorAsItWas) {
  TXMLNode fields = FNav.GetNodeByName("Fields");
  FNav.SetAllowMissingNodes(false);
  // Starts an iteration on purpose, so that there is a position the failing calls could disturb.
  EXPECT_EQ(Describe(FNav.GetNextChildNode("Field", fields)), "Field[F1]");
  EXPECT_EQ(MessageOf([&] { FNav.GetAttribute("Nope", fields); }),
            "Attribut 'Nope' in Pfad '#document/DataObject/Fields' wurde nicht gefunden.");
  EXPECT_EQ(MessageOf([&] { FNav.GetNodeByName("Fields/Nope"); }),
            "Element oder Atribut 'Fields/Nope' in Pfad '#document/DataObject' wurde nicht "
            "gefunden.");
  EXPECT_EQ(FNav.CurrentNode(), FDoc.DocumentElement());
  // F2 and not F1: the position after the first Field outlived both errors, one of them raised for
  // the same parent.
  EXPECT_EQ(Describe(FNav.GetNextChildNode("Field", fields)), "Field[F2]");
}

TEST_F(qelXMLDocumentTest, EveryOperationNeedsAStartNode) {
  TqelXMLElement nav;
  // The start node is checked before anything else. Even the empty path raises, though it is
  // harmless with a start node, and the attribute readers raise although missing nodes are allowed
  // and a default is supplied.
  const std::function<void()> calls[] = {
      [&] { nav.GetNodeByName("Tables"); },
      [&] { nav.GetNodeByName(""); },
      [&] { nav.GetNextChildNode("Field"); },
      [&] { nav.GetAttribute("Name"); },
      [&] { nav.GetAttributeTypedValue("Name", Variant(1)); },
      [&] { nav.GetAttributeValue("Name", Variant(1)); },
      [&] { nav.CreateElement("X"); },
      [&] { nav.CreateAttribute("X", Variant(1)); },
  };
  for (const auto& call : calls) EXPECT_EQ(MessageOf(call), kNoStartNode);
  // A given parent is enough.
  EXPECT_EQ(Describe(nav.GetAttribute("MainTableAlias", FDoc.DocumentElement())),
            "@MainTableAlias=obj");
}

TEST_F(qelXMLDocumentTest, MissingAttribute) {
  // While missing nodes are allowed, an absent attribute is a null node, and the value readers
  // hand back the caller's default with its type unchanged.
  EXPECT_TRUE(FNav.GetAttribute("Nope").IsNull());
  EXPECT_EQ(FNav.GetAttributeValue("Nope", Variant(7)).AsInteger(), 7);
  EXPECT_EQ(FNav.GetAttributeTypedValue("Nope", Variant(7)).VarType(), varInteger);
  FNav.SetAllowMissingNodes(false);
  // Once missing nodes are forbidden, the readers raise the same message as GetAttribute and no
  // longer fall back on the default.
  const std::string message =
      "Attribut 'Nope' in Pfad '#document/DataObject' wurde nicht gefunden.";
  EXPECT_EQ(MessageOf([&] { FNav.GetAttribute("Nope"); }), message);
  EXPECT_EQ(MessageOf([&] { FNav.GetAttributeTypedValue("Nope", Variant(7)); }), message);
  EXPECT_EQ(MessageOf([&] { FNav.GetAttributeValue("Nope", Variant(7)); }), message);
}

TEST(qelXMLDocumentTypedValue, ConvertsToTheKindOfTheDefault) {
  const double date = EncodeDate(2016, 7, 25) + EncodeTime(17, 21, 42, 0);
  struct Case {
    const char* Xml;  // the attribute value as written in the file
    Variant Default;
    Variant Expected;
  };
  // Line breaks are written as &#10; because an XML parser turns a literal one inside an attribute
  // into a space. A string default turns a lone LF into CR LF, leaves an existing pair alone and
  // reads a blank as empty text. An Empty or Null default leaves the text as it is. For an integer
  // default a blank gives Null, not the default: "" with default 5 is Null.
  const Case cases[] = {
      {"Zeile1&#10;Zeile2", Variant(""), Variant("Zeile1\r\nZeile2")},
      {"Zeile1&#10;Zeile2", Variant(), Variant("Zeile1\nZeile2")},
      {"Zeile1&#10;Zeile2", Variant::Null(), Variant("Zeile1\nZeile2")},
      {"A&#13;&#10;B", Variant("x"), Variant("A\r\nB")},  // no second CR
      {" ", Variant("x"), Variant("")},
      {"Gültig ab", Variant("x"), Variant("Gültig ab")},
      {"12", Variant(5), Variant(12)},
      {"", Variant(5), Variant::Null()},
      {" \t", Variant(5), Variant::Null()},
      {"12", Variant(), Variant("12")},
      {"12", Variant::FromInteger(1, varByte), Variant(12)},
      {"TRUE", Variant(false), Variant(true)},
      {"0", Variant(true), Variant(false)},
      {"1.50000000000000E+000", Variant(0.0), Variant(1.5)},
      {"-2.5", Variant(Currency{}), Variant(-2.5)},
      {"2016-07-25T17:21:42", Variant::FromDateTime(0), Variant::FromDateTime(date)},
      {"2016-07-25", Variant::FromDateTime(0), Variant::FromDateTime(EncodeDate(2016, 7, 25))},
  };
  for (const Case& c : cases) {
    TqelXMLDocument doc;
    doc.SetxmlText(std::string("<R V=\"") + c.Xml + "\"/>");
    TqelXMLElement nav;
    nav.SetCurrentNode(doc.DocumentElement());
    Variant got = nav.GetAttributeTypedValue("V", c.Default);
    // The kind of the default fixes the result type, not its exact type code: a Byte default gives
    // an Integer and a Currency default gives a Double.
    EXPECT_EQ(got.VarType(), c.Expected.VarType()) << c.Xml;
    // For Null the type check above already settles the result.
    if (!c.Expected.IsNull()) {
      EXPECT_TRUE(got == c.Expected) << c.Xml << " -> " << got.AsString();
    }
  }
}

TEST(qelXMLDocumentTypedValue, BadTextRaisesTheReadersErrors) {
  struct Case {
    const char* Xml;
    Variant Default;
    const char* Message;
  };
  // Present but unreadable text is an error and never replaced by the default. Boolean text is not
  // trimmed, and a decimal comma is refused.
  const Case cases[] = {
      {" true", Variant(false), "Text ' true' kann nicht als Boolean interpretiert werden."},
      {"ja", Variant(false), "Text 'ja' kann nicht als Boolean interpretiert werden."},
      {"abc", Variant(1), "'abc' ist kein gültiger Integerwert"},
      {"1,5", Variant(1.0), "'1,5' ist kein gültiger Gleitkommawert"},
  };
  for (const Case& c : cases) {
    TqelXMLDocument doc;
    doc.SetxmlText(std::string("<R V=\"") + c.Xml + "\"/>");
    TqelXMLElement nav;
    EXPECT_EQ(MessageOf([&] { nav.GetAttributeTypedValue("V", c.Default, doc.DocumentElement()); }),
              c.Message);
  }
  TqelXMLDocument doc;
  doc.SetxmlText("<R V=\"abc\"/>");
  TqelXMLElement nav;
  // MessageOf accepts any Exception, so the exact class needs a check of its own.
  EXPECT_THROW(nav.GetAttributeTypedValue("V", Variant(1), doc.DocumentElement()), EConvertError);
}

TEST_F(qelXMLDocumentTest, AttributeValueIsNotConverted) {
  FDoc.SetxmlText("<R N=\"12\" T=\"a&#10;b\" B=\" \"/>");
  // The text just loaded replaces the tree from SetUp, so the navigator has to be pointed at the
  // new root.
  FNav.SetCurrentNode(FDoc.DocumentElement());
  // The type of the default has no influence here: "12" stays a string despite the integer
  // default, the LF gains no CR, and the blank stays a blank.
  Variant n = FNav.GetAttributeValue("N", Variant(0));
  EXPECT_TRUE(n.IsString());
  EXPECT_EQ(n.AsString(), "12");
  EXPECT_EQ(FNav.GetAttributeValue("T", Variant("")).AsString(), "a\nb");
  EXPECT_EQ(FNav.GetAttributeValue("B", Variant(0)).AsString(), " ");
}

TEST(qelXMLDocumentWrite, CreatesTypedAttributesAndReadsThemBack) {
  const double date = EncodeDate(2016, 7, 25) + EncodeTime(17, 21, 42, 7);
  TqelXMLDocument doc;
  // The second argument becomes the default namespace of the root, written as xmlns in the text
  // below.
  doc.CreateDocument("DataObject", "urn:qel:dod");
  TqelXMLElement nav;
  nav.SetCurrentNode(doc.DocumentElement());
  // Without a parent the new element goes below the current node, here the root; the next call
  // names its parent.
  TXMLNode tables = nav.CreateElement("Tables");
  TXMLNode table = nav.CreateElement("Table", tables);
  struct Case {
    const char* Name;
    Variant Value;
    const char* Text;
  };
  const Case cases[] = {
      {"Bool", Variant(true), "true"},
      {"Float", Variant(1.5), "1.50000000000000E+000"},
      {"Money", Variant(Currency::FromDouble(-0.25)), "-2.50000000000000E-001"},
      {"Date", Variant::FromDateTime(date), "2016-07-25T17:21:42.007"},
      {"Int", Variant(12), "12"},
      {"Text", Variant("Gültig & ab"), "Gültig & ab"},
      {"None", Variant::Null(), ""},
  };
  for (const Case& c : cases) {
    // The value's own type picks the notation: -0.25 as Currency becomes "-2.50000000000000E-001",
    // while the integer 12 stays "12". The node returned holds the unescaped text; "&" turns into
    // "&amp;" only in the document text.
    TXMLNode attr = nav.CreateAttribute(c.Name, c.Value, table);
    EXPECT_EQ(attr.NodeName(), c.Name);
    EXPECT_EQ(attr.Text(), c.Text) << c.Name;
    // Null is written as an empty attribute rather than left out, and it is not read back here.
    if (VarIsAssigned(c.Value)) {
      EXPECT_TRUE(nav.GetAttributeTypedValue(c.Name, c.Value, table) == c.Value) << c.Name;
    }
  }
  // Attributes appear in the order they were created, so reordering the cases changes this text.
  // The indentation and the final line break are part of the comparison.
  EXPECT_EQ(doc.xmlText(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<DataObject xmlns=\"urn:qel:dod\">\n"
            "  <Tables>\n"
            "    <Table Bool=\"true\" Float=\"1.50000000000000E+000\" "
            "Money=\"-2.50000000000000E-001\" Date=\"2016-07-25T17:21:42.007\" Int=\"12\" "
            "Text=\"Gültig &amp; ab\" None=\"\"/>\n"
            "  </Tables>\n"
            "</DataObject>\n");
  // The element received no namespace of its own in the call and took over that of the root.
  EXPECT_EQ(tables.NamespaceURI(), "urn:qel:dod");
}

TEST(qelXMLDocumentFile, SaveLoadAndErrorsPassThrough) {
  std::string dir = GetTempDirectory() + "qelxmldocXXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs the string's writable buffer.
  // The unique directory keeps parallel runs apart, and without it the test must stop.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string file = dir + "/Objekt.dod";

  TqelXMLDocument doc;
  // A document without content gives an empty text and a null root, not an error.
  EXPECT_EQ(doc.xmlText(), "");
  EXPECT_TRUE(doc.DocumentElement().IsNull());
  doc.CreateDocument("DataObject", "");
  TqelXMLElement nav;
  nav.CreateAttribute("Caption", Variant("Gültig ab"), doc.DocumentElement());
  doc.SaveToFile(file);

  TqelXMLDocument loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.xmlText(), doc.xmlText());
  EXPECT_EQ(nav.GetAttributeTypedValue("Caption", Variant(""), loaded.DocumentElement()).AsString(),
            "Gültig ab");

  EXPECT_THROW(loaded.LoadFromFile(dir + "/fehlt.dod"), EFOpenError);
  SaveStringToFile(file, "<DataObject>\n<Tables>\n</DataObject>\n");
  EXPECT_EQ(MessageOf([&] { loaded.LoadFromFile(file); }),
            "XML-Datei '" + file +
                "', Zeile 3: Opening and ending tag mismatch: Tables line 2 and DataObject");

  // A malformed text leaves the document without content.
  EXPECT_THROW(loaded.SetxmlText("<DataObject>"), EXMLDocError);
  EXPECT_TRUE(loaded.DocumentElement().IsNull());
  EXPECT_EQ(loaded.xmlText(), "");
  // A failed parse does not make the object unusable: the next valid text loads normally.
  loaded.SetxmlText("<A/>");
  EXPECT_EQ(loaded.DocumentElement().NodeName(), "A");
  std::filesystem::remove_all(dir);
}

}  // namespace
