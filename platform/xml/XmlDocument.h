#pragma once
/// \file
/// XML documents and reference-counted node handles over libxml2. All texts going in and out are
/// UTF-8, whatever encoding a file was written in.

#include <memory>
#include <string>

#include "platform/rtl/Exception.h"

/// Malformed XML text, an encoding the parser does not know, or a misuse of a document or node.
QEL_DECLARE_EXCEPTION(EXMLDocError, Exception);

struct _xmlNode;
class TXMLDocHolder;

/// The kind of a node.
enum class TXMLNodeType {
  Element,
  Attribute,
  Text,
  CData,
  Comment,
  ProcessingInstruction,
  Document,
  Other
};

/// Document options, combined with "|".
enum TXMLDocOption : unsigned {
  doNodeAutoIndent = 1,  ///< the produced text (saved file, XML()) indents nested elements
};
/// A combination of TXMLDocOption flags.
using TXMLDocOptions = unsigned;

/// A handle to one node of a document. Copies refer to the same node; every handle keeps the
/// node's whole document alive, also after the document object itself is gone. A default-made
/// handle refers to no node.
class TXMLNode {
 public:
  TXMLNode() = default;

  /// True when the handle refers to a node.
  explicit operator bool() const { return FNode != nullptr; }
  /// True when the handle refers to no node.
  bool IsNull() const { return FNode == nullptr; }
  /// True when both handles refer to the same node (or both to none).
  friend bool operator==(const TXMLNode& A, const TXMLNode& B) { return A.FNode == B.FNode; }

  /// The calls below raise EXMLDocError on a handle that refers to no node.
  TXMLNodeType NodeType() const;
  /// @{
  /// Qualified name ("prefix:name") of elements and attributes; "#document", "#text",
  /// "#cdata-section" and "#comment" for those nodes; the target of a processing instruction.
  std::string NodeName() const;
  std::string LocalName() const;
  /// @}
  /// Namespace URI of an element or attribute, empty when it has none.
  std::string NamespaceURI() const;
  /// The text of the node: an attribute's value, a text node's content, or all text below an
  /// element.
  std::string Text() const;
  /// Replaces the value of an attribute or text node, or all content of an element by one text.
  void SetText(const std::string& AText);

  /// The node above: the element of an attribute, the document node above the root element;
  /// none above the document node.
  TXMLNode ParentNode() const;
  /// Child nodes in document order (attributes are not children). Whitespace between elements
  /// of a loaded text is not kept.
  int ChildCount() const;
  /// @{
  /// Raises EListError for an index outside 0 .. ChildCount() - 1.
  TXMLNode Child(int AIndex) const;
  TXMLNode FirstChild() const;
  /// @}
  /// The next node with the same parent, or none.
  TXMLNode NextSibling() const;

  /// @{
  /// Attributes of an element by qualified name; the attribute node, or none.
  TXMLNode Attribute(const std::string& AName) const;
  bool HasAttribute(const std::string& AName) const;
  /// @}
  /// The attribute's value, empty when the element has no such attribute.
  std::string GetAttribute(const std::string& AName) const;
  /// Sets (or adds) the attribute and returns its node; raises EXMLDocError for a node that is no
  /// element or a name that is no XML name.
  TXMLNode SetAttribute(const std::string& AName, const std::string& AValue);
  /// Appends a child element after the last child and returns it; a prefix in AName selects the
  /// namespace declared for it, a name without prefix takes the default namespace in scope.
  /// Raises EXMLDocError for a node that is no element or a name that is no XML name.
  TXMLNode AppendElement(const std::string& AName);

 private:
  friend class TXMLDocument;
  TXMLNode(std::shared_ptr<TXMLDocHolder> AHolder, _xmlNode* ANode);
  _xmlNode* Checked() const;

  std::shared_ptr<TXMLDocHolder> FHolder;
  _xmlNode* FNode = nullptr;
};

/// One XML document. It starts inactive (no document tree); creating a root element, loading a
/// file or a text makes it active.
class TXMLDocument {
 public:
  TXMLDocument();
  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  /// The document's options (TXMLDocOption flags).
  TXMLDocOptions Options() const { return FOptions; }
  /// Sets the options; they apply to the text produced afterwards.
  void SetOptions(TXMLDocOptions AOptions) { FOptions = AOptions; }

  /// True while the document has a tree.
  bool Active() const;
  /// Activating an inactive document gives it an empty tree; deactivating drops the tree
  /// (handles to its nodes stay valid).
  void SetActive(bool AValue);

  /// Encoding and version named by the XML declaration; empty when inactive or not declared.
  std::string Encoding() const;
  /// @{
  /// Raises EXMLDocError when inactive or for an encoding the library cannot write.
  void SetEncoding(const std::string& AEncoding);
  std::string Version() const;
  /// @}
  /// Raises EXMLDocError when inactive.
  void SetVersion(const std::string& AVersion);

  /// The document node (parent of the root element); none when inactive.
  TXMLNode Node() const;
  /// The root element; none when inactive or when there is no root.
  TXMLNode DocumentElement() const;
  /// Creates an element named AName in namespace ANamespaceURI (none when empty) and installs it
  /// as the root element, replacing any previous one; activates the document. The namespace is
  /// declared on the element, with the prefix of AName when it has one. Raises EXMLDocError for
  /// a name that is no XML name.
  TXMLNode CreateDocumentElement(const std::string& AName, const std::string& ANamespaceURI);

  /// Parses the file; its XML declaration (or byte-order mark) decides the encoding. Raises
  /// EFOpenError when the file cannot be read and EXMLDocError, naming file, line and reason,
  /// when it is no well-formed XML or holds a document type declaration (none of the library's
  /// files needs one, and its entities could expand a small file without bound). On failure the
  /// document keeps its previous state.
  void LoadFromFile(const std::string& AFileName);
  /// Writes the document in its declared encoding (UTF-8 when none is declared). Raises
  /// EXMLDocError when inactive and EFCreateError when the file cannot be written.
  void SaveToFile(const std::string& AFileName) const;
  /// Parses a UTF-8 text (an encoding named in its declaration is ignored: the text is already
  /// decoded); afterwards the document declares UTF-8. Raises EXMLDocError as LoadFromFile does.
  void LoadFromXML(const std::string& AText);
  /// The document as UTF-8 text with a declaration naming UTF-8; empty when inactive.
  std::string XML() const;

 private:
  std::string Dump(const char* AEncoding) const;
  void Replace(std::shared_ptr<TXMLDocHolder> AHolder);

  TXMLDocOptions FOptions = 0;
  std::shared_ptr<TXMLDocHolder> FHolder;
};
