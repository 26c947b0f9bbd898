#pragma once
/// \file
/// A thin layer over the platform's XML document: a document object that owns one DOM document,
/// and an element navigator that finds nodes by path, walks children by name, reads attributes
/// with typed defaults and creates elements and attributes.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/Variant.h"
#include "platform/xml/XmlDocument.h"

/// Owns one DOM document for its whole life.
class TqelXMLBaseDocument {
 public:
  /// @{
  /// Creates the DOM document; new nodes are indented when text is produced.
  TqelXMLBaseDocument();
  virtual ~TqelXMLBaseDocument();
  TqelXMLBaseDocument(const TqelXMLBaseDocument&) = delete;
  TqelXMLBaseDocument& operator=(const TqelXMLBaseDocument&) = delete;
  /// @}

  /// Activates the document (encoding "UTF-8", version "1.0") and installs a new root element
  /// named DocTypeName in namespace NameSpace. Raises EXMLDocError for a name that is no XML name.
  void CreateDocument(const std::string& DocTypeName, const std::string& NameSpace);
  /// Loads and parses the file; raises EFOpenError (unreadable) or EXMLDocError (malformed).
  void LoadFromFile(const std::string& a_sFileName);
  /// Writes the document to the file; raises EXMLDocError (inactive) or EFCreateError.
  void SaveToFile(const std::string& a_sFileName);
  /// The root element, or no node.
  TXMLNode DocumentElement() const;

 protected:
  /// The wrapped document (owned).
  std::unique_ptr<TXMLDocument> FxmlDoc;
};

/// A document whose whole text can be read and replaced.
class TqelXMLDocument : public TqelXMLBaseDocument {
 public:
  /// The document as XML text; empty when the document holds none.
  std::string xmlText() const;
  /// Replaces the document by the parsed text; raises EXMLDocError for malformed text (the
  /// document is then inactive).
  void SetxmlText(const std::string& Value);
};

/// Navigates below a given node, or below the remembered current node when none is given.
/// Operations without a start node raise Exception "TqelXMLBaseNode: Methodenaufruf nicht
/// verfügbar, ParentNode ist nicht vorhanden."; a failure never changes the navigator's state.
class TqelXMLBaseElement {
 public:
  TqelXMLBaseElement();
  virtual ~TqelXMLBaseElement();

  /// The node that the delimiter-separated path names below the start node (at the last
  /// component an attribute wins over a child element; other children, such as processing
  /// instructions, never match), or no node. A missing component raises
  /// Exception when missing nodes are not allowed.
  TXMLNode GetNodeByName(const std::string& PathAndName, const TXMLNode& ParentNode = TXMLNode());
  /// The next child element named NodeName of the start node, continuing after the child
  /// returned last for the same parent (from the first child when FromFirstNode is set), or no
  /// node.
  TXMLNode GetNextChildNode(const std::string& NodeName, const TXMLNode& ParentNode = TXMLNode(),
                            bool FromFirstNode = false);
  /// The attribute node Name of the start node, or no node; raises Exception when it is missing
  /// and missing nodes are not allowed.
  TXMLNode GetAttribute(const std::string& Name, const TXMLNode& ParentNode = TXMLNode());
  /// The attribute's value converted to the kind of Default (Null for a blank value), or Default
  /// when the attribute is missing. Raises what GetAttribute raises and the conversion errors
  /// (EConvertError; Exception for a Boolean text).
  Variant GetAttributeTypedValue(const std::string& Name, const Variant& Default,
                                 const TXMLNode& ParentNode = TXMLNode());
  /// The attribute's value as text, unconverted, or Default when the attribute is missing.
  Variant GetAttributeValue(const std::string& Name, const Variant& Default,
                            const TXMLNode& ParentNode = TXMLNode());
  /// Appends a child element Name to the start node and returns it.
  TXMLNode CreateElement(const std::string& Name, const TXMLNode& ParentNode = TXMLNode());
  /// Sets attribute Name of the start node to the typed text form of Value and returns it.
  TXMLNode CreateAttribute(const std::string& Name, const Variant& Value,
                           const TXMLNode& ParentNode = TXMLNode());

 protected:
  /// Position of the child GetNextChildNode returned last, -1 before the first.
  int32_t FLastNodeIndex;
  /// The start node of operations without a ParentNode.
  TXMLNode FCurrentNode;
  /// The parent whose children GetNextChildNode walks.
  TXMLNode FLastParentNode;
  /// Whether a missing node yields no node instead of raising.
  bool FAllowMissingNodes;
  char32_t FPathDelimeter;  ///< codes from 256 up never separate anything

 private:
  TXMLNode StartNode(const TXMLNode& ParentNode) const;
  void ReportMissingNode(const std::string& AKind, const std::string& AName,
                         const TXMLNode& AStartNode) const;
};

/// The navigator with its current node and missing-node switch published.
class TqelXMLElement : public TqelXMLBaseElement {
 public:
  /// The start node of operations without a ParentNode; no node at first.
  const TXMLNode& CurrentNode() const { return FCurrentNode; }
  /// Sets the start node of operations without a ParentNode.
  void SetCurrentNode(const TXMLNode& Value) { FCurrentNode = Value; }
  /// Whether a missing node yields no node (true, the default) instead of raising Exception.
  bool AllowMissingNodes() const { return FAllowMissingNodes; }
  /// Switches between no node and an exception for missing nodes.
  void SetAllowMissingNodes(bool Value) { FAllowMissingNodes = Value; }
};
