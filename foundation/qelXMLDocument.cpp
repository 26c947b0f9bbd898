/*
 * Wraps a DOM document and finds, reads and creates nodes in it by name. The document classes
 * forward loading, saving and creation to the one document they own. The navigator first settles a
 * start node, from the argument or the remembered current node, and then works below it. Path and
 * attribute lookups that find nothing pass through one reporting method, which either raises or
 * lets the caller hand back an empty node or a default. Walking children by name keeps a parent
 * and a position between calls, so its result depends on the calls before it.
 */
#include "foundation/qelXMLDocument.h"

#include "foundation/qelString.h"
#include "foundation/qelVariant.h"
#include "platform/rtl/Exception.h"

// ---- TqelXMLBaseDocument ----

TqelXMLBaseDocument::TqelXMLBaseDocument() : FxmlDoc(std::make_unique<TXMLDocument>()) {
  FxmlDoc->SetOptions(FxmlDoc->Options() | doNodeAutoIndent);
}

TqelXMLBaseDocument::~TqelXMLBaseDocument() = default;

void TqelXMLBaseDocument::CreateDocument(const std::string& DocTypeName,
                                         const std::string& NameSpace) {
  FxmlDoc->SetActive(true);
  FxmlDoc->SetEncoding("UTF-8");
  FxmlDoc->SetVersion("1.0");
  FxmlDoc->CreateDocumentElement(DocTypeName, NameSpace);
}

void TqelXMLBaseDocument::LoadFromFile(const std::string& a_sFileName) {
  FxmlDoc->LoadFromFile(a_sFileName);
}

void TqelXMLBaseDocument::SaveToFile(const std::string& a_sFileName) {
  FxmlDoc->SaveToFile(a_sFileName);
}

TXMLNode TqelXMLBaseDocument::DocumentElement() const {
  return FxmlDoc->DocumentElement();
}

// ---- TqelXMLDocument ----

std::string TqelXMLDocument::xmlText() const {
  return FxmlDoc->XML();
}

void TqelXMLDocument::SetxmlText(const std::string& Value) {
  // The old content is closed first and activation comes last, so an exception from LoadFromXML
  // skips the activation.
  if (FxmlDoc->Active()) FxmlDoc->SetActive(false);
  FxmlDoc->LoadFromXML(Value);
  FxmlDoc->SetActive(true);
}

// ---- TqelXMLBaseElement ----

namespace {

// True for an element named AName. Paths and child names always mean elements: a processing
// instruction reports its target as its name and must not stand in for an element.
bool IsElementNamed(const TXMLNode& ANode, const std::string& AName) {
  return ANode.NodeType() == TXMLNodeType::Element && ANode.NodeName() == AName;
}

// The node's name preceded by the names of all nodes above it, each followed by "/".
std::string NodePath(const TXMLNode& ANode) {
  std::string path = ANode.NodeName();
  // The path grows from the right: for c inside b inside a it reads "c", then "b/c", then "a/b/c".
  for (TXMLNode up = ANode.ParentNode(); up; up = up.ParentNode())
    path = up.NodeName() + "/" + path;
  return path;
}

// Multi-line values leave the document with CR LF line breaks. A line feed that already follows
// a carriage return is left alone, so a value written with CR LF does not grow a second CR.
std::string LineFeedsToCRLF(const std::string& AText) {
  std::string result;
  result.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    // "a\nb" gains a CR before the line feed, "a\r\nb" stays as it is, and a lone CR is copied
    // unchanged. The test for i == 0 keeps the look back inside the text.
    if (AText[i] == '\n' && (i == 0 || AText[i - 1] != '\r')) result += '\r';
    result += AText[i];
  }
  return result;
}

}  // namespace

TqelXMLBaseElement::TqelXMLBaseElement()
    : FLastNodeIndex(-1), FAllowMissingNodes(true), FPathDelimeter(U'/') {}

TqelXMLBaseElement::~TqelXMLBaseElement() = default;

// An explicit parent wins over the current node. With neither, this raises even when missing nodes
// are allowed, because that switch covers only the node searched for.
TXMLNode TqelXMLBaseElement::StartNode(const TXMLNode& ParentNode) const {
  if (ParentNode) return ParentNode;
  if (FCurrentNode) return FCurrentNode;
  throw Exception(
      "TqelXMLBaseNode: Methodenaufruf nicht verfügbar, ParentNode ist nicht vorhanden.");
}

void TqelXMLBaseElement::ReportMissingNode(const std::string& AKind, const std::string& AName,
                                           const TXMLNode& AStartNode) const {
  // A normal return means the miss is tolerated, so callers must still return an empty node
  // themselves.
  if (FAllowMissingNodes) return;
  throw Exception(AKind + " '" + AName + "' in Pfad '" + NodePath(AStartNode) +
                  "' wurde nicht gefunden.");
}

TXMLNode TqelXMLBaseElement::GetNodeByName(const std::string& PathAndName,
                                           const TXMLNode& ParentNode) {
  TXMLNode node = StartNode(ParentNode);
  // Kept apart from the moving node, so the error names the place where the search began.
  const TXMLNode start = node;
  const TSysCharSet delims{FPathDelimeter};
  const int count = StrWordCount(PathAndName, delims);
  for (int i = 1; i <= count; ++i) {
    const std::string name = StrExtractWord(i, PathAndName, delims);
    if (i == count) {
      if (TXMLNode attr = node.Attribute(name)) return attr;
    }
    // The first child with a matching name is taken and there is no backtracking: if the first of
    // two "a" elements has no "b", the path "a/b" fails even when the second one has it.
    TXMLNode child = node.FirstChild();
    while (child && !IsElementNamed(child, name)) child = child.NextSibling();
    if (!child) {
      ReportMissingNode("Element oder Atribut", PathAndName, start);
      return TXMLNode();
    }
    node = child;
  }
  // A path without components gives no node, not the start node, and raises nothing even when
  // missing nodes are not allowed.
  return count > 0 ? node : TXMLNode();
}

TXMLNode TqelXMLBaseElement::GetNextChildNode(const std::string& NodeName,
                                              const TXMLNode& ParentNode, bool FromFirstNode) {
  TXMLNode start = StartNode(ParentNode);
  // Only a change of parent or FromFirstNode resets the position. A new NodeName does not: asking
  // for "b" after "a" continues behind the "a" found last.
  if (FromFirstNode || !(start == FLastParentNode)) {
    FLastNodeIndex = -1;
    FLastParentNode = start;
  }
  // One walk along the siblings: skip the children already returned, then scan on.
  int index = 0;
  TXMLNode child = start.FirstChild();
  // The position counts children of every name and type. After a hit at 2 this skips 0, 1 and 2
  // and the scan starts at 3; at -1 it skips nothing.
  for (; child && index <= FLastNodeIndex; ++index) child = child.NextSibling();
  for (; child; child = child.NextSibling(), ++index) {
    if (IsElementNamed(child, NodeName)) {
      // Stored only on a hit, so a miss leaves the position where it was.
      FLastNodeIndex = index;
      return child;
    }
  }
  return TXMLNode();
}

TXMLNode TqelXMLBaseElement::GetAttribute(const std::string& Name, const TXMLNode& ParentNode) {
  TXMLNode start = StartNode(ParentNode);
  TXMLNode attr = start.Attribute(Name);
  if (!attr) ReportMissingNode("Attribut", Name, start);
  return attr;
}

Variant TqelXMLBaseElement::GetAttributeTypedValue(const std::string& Name, const Variant& Default,
                                                   const TXMLNode& ParentNode) {
  TXMLNode attr = GetAttribute(Name, ParentNode);
  if (!attr) return Default;
  const TqelVarTextKind kind = VarTextKind(Default);
  Variant result = ISOTextToVar(attr.Text(), kind);
  // Only text values get their line breaks widened. GetAttributeValue has no such step and returns
  // the breaks as the node reports them.
  if (kind == vtkString) result = Variant(LineFeedsToCRLF(VarToStrDefault(result, std::string())));
  return result;
}

Variant TqelXMLBaseElement::GetAttributeValue(const std::string& Name, const Variant& Default,
                                              const TXMLNode& ParentNode) {
  TXMLNode attr = GetAttribute(Name, ParentNode);
  return attr ? Variant(attr.Text()) : Default;
}

TXMLNode TqelXMLBaseElement::CreateElement(const std::string& Name, const TXMLNode& ParentNode) {
  return StartNode(ParentNode).AppendElement(Name);
}

TXMLNode TqelXMLBaseElement::CreateAttribute(const std::string& Name, const Variant& Value,
                                             const TXMLNode& ParentNode) {
  return StartNode(ParentNode).SetAttribute(Name, VarToISOText(Value));
}
