/*
 * Gives access to libxml2 trees through a document object and light node handles. The document and
 * its non-empty handles share one holder, so a tree lives until the last of them is gone, even
 * after the document was closed or loaded again. Loading goes through Parse, which turns the first
 * recorded error into an exception; the document takes the new tree only after success. Edits work
 * directly on the shared tree, and nodes they remove are parked in the holder. Saving goes through
 * Dump.
 */
#include "platform/xml/XmlDocument.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <vector>

#include "platform/rtl/OS.h"

// Owns one libxml2 tree. Nodes are never freed while a handle may still point at them: a node
// taken out of the tree is parked here and freed together with the tree.
class TXMLDocHolder {
 public:
  explicit TXMLDocHolder(xmlDocPtr ADoc) : Doc(ADoc) {}
  // The parked nodes go first: xmlFreeNode looks at the node's document to see which strings
  // belong to its dictionary, so the document must still exist.
  ~TXMLDocHolder() {
    for (xmlNodePtr node : FDetached) xmlFreeNode(node);
    xmlFreeDoc(Doc);
  }
  TXMLDocHolder(const TXMLDocHolder&) = delete;
  TXMLDocHolder& operator=(const TXMLDocHolder&) = delete;

  // Unlinking comes first; a node both in the tree and in the list would be freed twice.
  void Park(xmlNodePtr ANode) {
    xmlUnlinkNode(ANode);
    FDetached.push_back(ANode);
  }
  // Park unlinks the first child, which makes its sibling the new first child, so the loop ends
  // once the list is empty.
  void ParkChildren(xmlNodePtr ANode) {
    while (ANode->children != nullptr) Park(ANode->children);
  }

  xmlDocPtr Doc;

 private:
  // The top nodes of removed subtrees; xmlFreeNode frees what hangs below them.
  std::vector<xmlNodePtr> FDetached;
};

namespace {

// The pointer is valid only while AText lives unchanged. For a temporary, as in X("1.0"), that is
// the end of the full expression, so libxml2 has to copy what it keeps.
const xmlChar* X(const std::string& AText) {
  return reinterpret_cast<const xmlChar*>(AText.c_str());
}

std::string S(const xmlChar* AText) {
  return AText == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(AText));
}

// Takes over a string that libxml2 allocated.
std::string Take(xmlChar* AText) {
  std::string result = S(AText);
  xmlFree(AText);
  return result;
}

void EnsureParserReady() {
  // A static local is initialised once, even when several threads get here first at the same time.
  static const bool ready = [] {
    xmlInitParser();
    return true;
  }();
  (void)ready;
}

// An undeclared prefix may sit in the name itself, as SetAttribute and AppendElement leave it.
// "a:b" then comes out the same as for a node with prefix "a" and name "b".
std::string QualifiedName(const xmlNode* ANode) {
  std::string name = S(ANode->name);
  if (ANode->ns != nullptr && ANode->ns->prefix != nullptr)
    return S(ANode->ns->prefix) + ":" + name;
  return name;
}

void CheckName(const std::string& AName) {
  // xmlValidateQName returns 0 for a valid name; its second argument 0 forbids blanks around the
  // name.
  if (AName.empty() || xmlValidateQName(X(AName), 0) != 0)
    throw EXMLDocError("'" + AName + "' ist kein gültiger XML-Name");
}

// Splits "prefix:local"; the prefix is empty for a name without colon.
void SplitName(const std::string& AName, std::string& APrefix, std::string& ALocal) {
  // "a:b" gives "a" and "b". Callers run CheckName first, so there is at most one colon and
  // neither part is empty.
  size_t colon = AName.find(':');
  if (colon == std::string::npos) {
    APrefix.clear();
    ALocal = AName;
  } else {
    APrefix = AName.substr(0, colon);
    ALocal = AName.substr(colon + 1);
  }
}

bool HasChildList(const xmlNode* ANode) {
  // Entity references point at the entity's own nodes; they are not children of the reference.
  return ANode->type == XML_ELEMENT_NODE || ANode->type == XML_ATTRIBUTE_NODE ||
         ANode->type == XML_DOCUMENT_NODE;
}

xmlAttrPtr FindAttribute(const xmlNode* ANode, const std::string& AName) {
  if (ANode->type != XML_ELEMENT_NODE) return nullptr;
  // Attributes are matched by their written name, not by namespace URI. The cast works because
  // xmlAttr and xmlNode have the same leading fields up to ns; fields after that, such as content,
  // must not be read this way.
  for (xmlAttrPtr attr = ANode->properties; attr != nullptr; attr = attr->next)
    if (QualifiedName(reinterpret_cast<const xmlNode*>(attr)) == AName) return attr;
  return nullptr;
}

// Collects the first error the parser reports; libxml2 would otherwise print to stderr.
struct TParseErrors {
  // Set by the first error and not cleared during a parse; later errors are often just
  // consequences of it.
  bool Found = false;
  int Line = 0;
  std::string Reason;
};

const char* const kNoDoctype = "Eine Dokumenttypdeklaration (<!DOCTYPE>) ist nicht erlaubt";

TParseErrors* ErrorsOf(void* ACtxt) {
  // The user data of the SAX callbacks is the parser context, and Parse stores the address of its
  // TParseErrors in _private.
  return static_cast<TParseErrors*>(static_cast<xmlParserCtxtPtr>(ACtxt)->_private);
}

// libxml2 reasons end in a line feed and may span lines ("Bytes: 0x..."): made one line.
std::string OneLine(const char* AMessage) {
  std::string reason;
  for (char c : S(reinterpret_cast<const xmlChar*>(AMessage))) {
    if (c == '\n' || c == '\r') {
      // A run of breaks becomes one blank, and a leading one is dropped: "a\n\nb\n" turns into "a
      // b ", and the loop below cuts the last blank.
      if (!reason.empty() && reason.back() != ' ') reason += ' ';
    } else {
      reason += c;
    }
  }
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  return reason;
}

bool Mentions(const std::string& AText, const char* APart) {
  return AText.find(APart) != std::string::npos;
}

// The reason for the user. Faults libxml2 words in its own terms (a parser option to set, a
// grammar production's name) get the library's words; the others keep libxml2's text.
std::string Reason(const xmlParserCtxt* ACtxt, const xmlError* AError) {
  std::string text = OneLine(AError->message);
  // Any fault inside a document type declaration: the declaration itself is refused.
  if (ACtxt->inSubset != 0) return kNoDoctype;
  switch (AError->code) {
    case XML_ERR_INTERNAL_ERROR:
      // This code covers many faults, so the element depth decides whether nesting was the cause;
      // otherwise libxml2's text is kept.
      if (static_cast<unsigned>(ACtxt->nameNr) > xmlParserMaxDepth)
        return "Elemente sind tiefer als " + std::to_string(xmlParserMaxDepth) +
               " Ebenen verschachtelt";
      break;
    case XML_ERR_NAME_TOO_LONG:
      return "Ein Name ist länger als " + std::to_string(XML_MAX_NAME_LENGTH) + " Zeichen";
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
      // The code alone also covers a missing closing quote. The test relies on libxml2's wording;
      // if that differs, the message falls back to its own text.
      if (Mentions(text, "too long"))
        return "Ein Attributwert ist länger als " + std::to_string(XML_MAX_TEXT_LENGTH) +
               " Zeichen";
      break;
    case XML_ERR_NO_MEMORY:
      if (Mentions(text, "huge text node"))
        return "Ein Text ist länger als " + std::to_string(XML_MAX_TEXT_LENGTH) + " Zeichen";
      break;
    default:
      break;
  }
  return text;
}

void OnParseError(void* AUserData, xmlErrorPtr AError) {
  TParseErrors* errors = ErrorsOf(AUserData);
  // Warnings are skipped. The limit is XML_ERR_ERROR and not XML_ERR_FATAL, so that namespace
  // faults, which libxml2 can recover from, are recorded too.
  if (errors == nullptr || errors->Found || AError->level < XML_ERR_ERROR) return;
  errors->Found = true;
  errors->Line = AError->line;
  errors->Reason = Reason(static_cast<xmlParserCtxtPtr>(AUserData), AError);
}

// Called once the name of a document type declaration is read, before its internal subset. The
// library's files need none, and the entities one declares can make a small file expand beyond
// any bound (libxml2's own guard misses references in attribute values): the parse stops here,
// before any entity is declared.
void OnDoctype(void* AUserData, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(AUserData);
  TParseErrors* errors = ErrorsOf(ctxt);
  // An error found before the declaration keeps its place as the one reported.
  if (errors != nullptr && !errors->Found) {
    errors->Found = true;
    errors->Line = xmlSAX2GetLineNumber(ctxt);
    errors->Reason = kNoDoctype;
  }
  // Found is set by now, so Parse throws whatever the stopped parser returns.
  xmlStopParser(ctxt);
}

// Frees the context only; a document that the parser has returned is separate and outlives it.
struct TCtxtFree {
  void operator()(xmlParserCtxtPtr ACtxt) const { xmlFreeParserCtxt(ACtxt); }
};

// Parses AData; AWhere names the source in messages ("XML-Datei 'a.xml'").
std::shared_ptr<TXMLDocHolder> Parse(const std::string& AData, const std::string& AURL,
                                     const char* AEncoding, int AExtraOptions,
                                     const std::string& AWhere) {
  EnsureParserReady();
  std::unique_ptr<xmlParserCtxt, TCtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw EXMLDocError(AWhere + ": XML-Parser kann nicht angelegt werden");
  TParseErrors errors;
  // The context points at a local variable here, so it must not be kept beyond this call. The
  // handlers have to be set before reading starts.
  ctxt->_private = &errors;
  ctxt->sax->serror = OnParseError;
  ctxt->sax->internalSubset = OnDoctype;
  // No network and no external DTD or entity loading: definition files come from anywhere. A
  // document type declaration is refused by OnDoctype.
  int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                AExtraOptions;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), AData.data(), static_cast<int>(AData.size()),
                                    AURL.empty() ? nullptr : AURL.c_str(), AEncoding, options);
  // Namespace faults (an undeclared prefix) leave a tree behind but still make the text unusable.
  if (doc == nullptr || errors.Found) {
    // No holder owns the tree yet, so it has to be freed by hand before the throw.
    if (doc != nullptr) xmlFreeDoc(doc);
    std::string reason = errors.Found ? errors.Reason : std::string("unbekannter Fehler");
    throw EXMLDocError(AWhere + ", Zeile " + std::to_string(errors.Line) + ": " + reason);
  }
  // From here on the holder owns the tree, and callers only pass on shared pointers.
  return std::make_shared<TXMLDocHolder>(doc);
}

}  // namespace

// ---- TXMLNode ----

TXMLNode::TXMLNode(std::shared_ptr<TXMLDocHolder> AHolder, _xmlNode* ANode)
    : FHolder(ANode != nullptr ? std::move(AHolder) : nullptr), FNode(ANode) {}

// The gate in front of node access. Empty handles are normal results, for example of Attribute
// with an unknown name, and they throw when used rather than when returned.
_xmlNode* TXMLNode::Checked() const {
  if (FNode == nullptr) throw EXMLDocError("XML-Knoten ist nicht vorhanden");
  return FNode;
}

TXMLNodeType TXMLNode::NodeType() const {
  switch (Checked()->type) {
    case XML_ELEMENT_NODE:
      return TXMLNodeType::Element;
    case XML_ATTRIBUTE_NODE:
      return TXMLNodeType::Attribute;
    case XML_TEXT_NODE:
      return TXMLNodeType::Text;
    case XML_CDATA_SECTION_NODE:
      return TXMLNodeType::CData;
    case XML_COMMENT_NODE:
      return TXMLNodeType::Comment;
    case XML_PI_NODE:
      return TXMLNodeType::ProcessingInstruction;
    case XML_DOCUMENT_NODE:
      return TXMLNodeType::Document;
    default:
      return TXMLNodeType::Other;
  }
}

std::string TXMLNode::NodeName() const {
  xmlNodePtr node = Checked();
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      return QualifiedName(node);
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    default:
      // For a processing instruction the name field holds its target.
      return S(node->name);
  }
}

std::string TXMLNode::LocalName() const {
  xmlNodePtr node = Checked();
  if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) return S(node->name);
  return std::string();
}

std::string TXMLNode::NamespaceURI() const {
  xmlNodePtr node = Checked();
  // The type test must come first: a document node is really an xmlDoc, which has other fields
  // where a node has ns.
  if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns != nullptr)
    return S(node->ns->href);
  return std::string();
}

std::string TXMLNode::Text() const {
  // For an element this joins the text of all its descendants: "<a>x<b>y</b></a>" gives "xy".
  // libxml2 allocates the result, and Take frees it.
  return Take(xmlNodeGetContent(Checked()));
}

void TXMLNode::SetText(const std::string& AText) {
  xmlNodePtr node = Checked();
  switch (node->type) {
    case XML_ELEMENT_NODE:
      // xmlNodeSetContent would read "&" as the start of an entity reference; adding a text
      // node keeps the text as given.
      FHolder->ParkChildren(node);
      // With an empty text the element simply stays without children.
      if (!AText.empty()) xmlNodeAddContentLen(node, X(AText), static_cast<int>(AText.size()));
      break;
    case XML_ATTRIBUTE_NODE:
      if (node->parent == nullptr) throw EXMLDocError("XML-Attribut gehört zu keinem Element");
      // xmlSetNsProp would free the old value's text nodes while handles may still point at them,
      // so they are parked first. It then finds the same attribute by name and namespace and
      // changes it in place, which keeps handles to the attribute valid.
      FHolder->ParkChildren(node);
      xmlSetNsProp(node->parent, node->ns, node->name, X(AText));
      break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      // These types store their content as a plain string, so "&" is not interpreted here as it
      // would be for an element.
      xmlNodeSetContent(node, X(AText));
      break;
    default:
      throw EXMLDocError("Der Text des XML-Knotens '" + NodeName() + "' kann nicht gesetzt werden");
  }
}

TXMLNode TXMLNode::ParentNode() const {
  xmlNodePtr node = Checked();
  if (node->type == XML_DOCUMENT_NODE) return TXMLNode();
  // The root element's parent is the document node. A parked node has no parent and gives an empty
  // handle.
  return TXMLNode(FHolder, node->parent);
}

int TXMLNode::ChildCount() const {
  xmlNodePtr node = Checked();
  if (!HasChildList(node)) return 0;
  int count = 0;
  // Text, comments and other nodes count too, not only elements.
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next) ++count;
  return count;
}

TXMLNode TXMLNode::Child(int AIndex) const {
  xmlNodePtr node = Checked();
  // A negative index or a node without a child list starts at null and so ends in the same error
  // as an index past the end.
  xmlNodePtr child = HasChildList(node) && AIndex >= 0 ? node->children : nullptr;
  // Each call walks from the first child, so a loop over all indexes takes quadratic time;
  // FirstChild and NextSibling avoid that.
  for (int i = 0; child != nullptr && i < AIndex; ++i) child = child->next;
  if (child == nullptr)
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(AIndex) + ")");
  return TXMLNode(FHolder, child);
}

TXMLNode TXMLNode::FirstChild() const {
  xmlNodePtr node = Checked();
  return HasChildList(node) ? TXMLNode(FHolder, node->children) : TXMLNode();
}

TXMLNode TXMLNode::NextSibling() const {
  xmlNodePtr node = Checked();
  if (node->type == XML_DOCUMENT_NODE) return TXMLNode();
  // After the last sibling the handle is empty, which ends a walk. For an attribute, next leads to
  // the next attribute of the same element.
  return TXMLNode(FHolder, node->next);
}

TXMLNode TXMLNode::Attribute(const std::string& AName) const {
  return TXMLNode(FHolder, reinterpret_cast<xmlNodePtr>(FindAttribute(Checked(), AName)));
}

bool TXMLNode::HasAttribute(const std::string& AName) const {
  return FindAttribute(Checked(), AName) != nullptr;
}

std::string TXMLNode::GetAttribute(const std::string& AName) const {
  xmlAttrPtr attr = FindAttribute(Checked(), AName);
  // A missing attribute and an empty one both give ""; HasAttribute tells them apart.
  return attr == nullptr ? std::string()
                         : Take(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr)));
}

TXMLNode TXMLNode::SetAttribute(const std::string& AName, const std::string& AValue) {
  xmlNodePtr node = Checked();
  if (node->type != XML_ELEMENT_NODE)
    throw EXMLDocError("Der XML-Knoten '" + NodeName() + "' kann keine Attribute haben");
  if (xmlAttrPtr attr = FindAttribute(node, AName)) {
    TXMLNode result(FHolder, reinterpret_cast<xmlNodePtr>(attr));
    // Going through SetText parks the old value and keeps the attribute node, so existing handles
    // see the new value.
    result.SetText(AValue);
    return result;
  }
  CheckName(AName);
  std::string prefix, local;
  SplitName(AName, prefix, local);
  // Without a prefix an attribute has no namespace, even where a default one is in force. A prefix
  // is looked up from this element upwards; if it is not declared, the full name with its colon is
  // stored.
  xmlNsPtr ns = prefix.empty() ? nullptr : xmlSearchNs(node->doc, node, X(prefix));
  xmlAttrPtr attr = ns != nullptr ? xmlNewNsProp(node, ns, X(local), X(AValue))
                                  : xmlNewProp(node, X(AName), X(AValue));
  if (attr == nullptr)
    throw EXMLDocError("XML-Attribut '" + AName + "' kann nicht angelegt werden");
  return TXMLNode(FHolder, reinterpret_cast<xmlNodePtr>(attr));
}

TXMLNode TXMLNode::AppendElement(const std::string& AName) {
  xmlNodePtr node = Checked();
  if (node->type != XML_ELEMENT_NODE)
    throw EXMLDocError("Unter dem XML-Knoten '" + NodeName() +
                       "' kann kein Element angehängt werden");
  CheckName(AName);
  std::string prefix, local;
  SplitName(AName, prefix, local);
  // Like the DOM's createElement in the parent's scope: the namespace follows the prefix.
  xmlNsPtr ns = xmlSearchNs(node->doc, node, prefix.empty() ? nullptr : X(prefix));
  // With a namespace the prefix comes from its declaration, so only the local part is stored;
  // without one the prefix would be lost, so the full name stays. Unlike an attribute, an
  // unprefixed element takes the default namespace.
  const std::string& name = ns != nullptr ? local : AName;
  xmlNodePtr child = xmlNewDocNode(node->doc, ns, X(name), nullptr);
  if (child == nullptr || xmlAddChild(node, child) == nullptr) {
    // Until xmlAddChild succeeds the new element belongs to no tree and has to be freed here.
    if (child != nullptr) xmlFreeNode(child);
    throw EXMLDocError("XML-Element '" + AName + "' kann nicht angelegt werden");
  }
  return TXMLNode(FHolder, child);
}

// ---- TXMLDocument ----

TXMLDocument::TXMLDocument() {
  // SetActive creates a tree without going through Parse, so the library is made ready here as
  // well.
  EnsureParserReady();
}

TXMLDocument::~TXMLDocument() = default;

bool TXMLDocument::Active() const {
  return FHolder != nullptr;
}

void TXMLDocument::SetActive(bool AValue) {
  // Activating an active document keeps its tree, which CreateDocumentElement relies on.
  if (AValue == Active()) return;
  if (!AValue) {
    // Gives up only the document's share; node handles still in use keep the tree alive.
    FHolder.reset();
    return;
  }
  // The new tree has no root yet, so DocumentElement gives an empty handle until
  // CreateDocumentElement is called.
  xmlDocPtr doc = xmlNewDoc(X("1.0"));
  if (doc == nullptr) throw EXMLDocError("XML-Dokument kann nicht angelegt werden");
  FHolder = std::make_shared<TXMLDocHolder>(doc);
}

std::string TXMLDocument::Encoding() const {
  return FHolder ? S(FHolder->Doc->encoding) : std::string();
}

void TXMLDocument::SetEncoding(const std::string& AEncoding) {
  if (!FHolder) throw EXMLDocError("XML-Dokument ist nicht aktiv");
  // The handler is looked up just to test the name, before anything is changed. It is closed again
  // because it may hold converter resources.
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(AEncoding.c_str());
  if (handler == nullptr) throw EXMLDocError("Unbekannte Zeichenkodierung '" + AEncoding + "'");
  xmlCharEncCloseFunc(handler);
  xmlDocPtr doc = FHolder->Doc;
  if (doc->encoding != nullptr) xmlFree(const_cast<xmlChar*>(doc->encoding));
  // Changes only the name used by SaveToFile; libxml2 keeps the tree's text in UTF-8 and converts
  // it when saving. The string is duplicated because the document frees it.
  doc->encoding = xmlStrdup(X(AEncoding));
}

std::string TXMLDocument::Version() const {
  return FHolder ? S(FHolder->Doc->version) : std::string();
}

void TXMLDocument::SetVersion(const std::string& AVersion) {
  if (!FHolder) throw EXMLDocError("XML-Dokument ist nicht aktiv");
  xmlDocPtr doc = FHolder->Doc;
  if (doc->version != nullptr) xmlFree(const_cast<xmlChar*>(doc->version));
  doc->version = xmlStrdup(X(AVersion));
}

TXMLNode TXMLDocument::Node() const {
  if (!FHolder) return TXMLNode();
  // The cast works because xmlDoc begins with the same fields as xmlNode, up to doc. Node methods
  // check the type before they read fields beyond those.
  return TXMLNode(FHolder, reinterpret_cast<xmlNodePtr>(FHolder->Doc));
}

TXMLNode TXMLDocument::DocumentElement() const {
  if (!FHolder) return TXMLNode();
  return TXMLNode(FHolder, xmlDocGetRootElement(FHolder->Doc));
}

TXMLNode TXMLDocument::CreateDocumentElement(const std::string& AName,
                                             const std::string& ANamespaceURI) {
  // Checked before SetActive, so an invalid name neither activates the document nor changes its
  // root.
  CheckName(AName);
  SetActive(true);
  xmlDocPtr doc = FHolder->Doc;
  std::string prefix, local;
  SplitName(AName, prefix, local);
  // With a URI the prefix goes into the namespace declaration: "x:a" with URI "u" is written as
  // <x:a xmlns:x="u">.
  const std::string& name = ANamespaceURI.empty() ? AName : local;
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(name), nullptr);
  if (root == nullptr) throw EXMLDocError("XML-Element '" + AName + "' kann nicht angelegt werden");
  // The declaration sits on the root itself, so a later AppendElement("x:b") below it finds the
  // prefix.
  if (!ANamespaceURI.empty())
    xmlSetNs(root, xmlNewNs(root, X(ANamespaceURI), prefix.empty() ? nullptr : X(prefix)));
  // xmlDocSetRootElement hands back the replaced root, which the tree no longer owns. Parking it
  // keeps older handles to it valid.
  if (xmlNodePtr old = xmlDocSetRootElement(doc, root)) FHolder->Park(old);
  return TXMLNode(FHolder, root);
}

void TXMLDocument::Replace(std::shared_ptr<TXMLDocHolder> AHolder) {
  // The old tree is freed right here unless node handles still share it.
  FHolder = std::move(AHolder);
}

void TXMLDocument::LoadFromFile(const std::string& AFileName) {
  std::string data = LoadFileToString(AFileName);
  // Parse throws before Replace runs, so a bad file leaves the current document as it was. The
  // null encoding lets the parser go by the byte order mark or the XML declaration.
  Replace(Parse(data, AFileName, nullptr, 0, "XML-Datei '" + AFileName + "'"));
}

void TXMLDocument::LoadFromXML(const std::string& AText) {
  // The text is read as UTF-8 even if its declaration names another encoding.
  std::shared_ptr<TXMLDocHolder> holder =
      Parse(AText, std::string(), "UTF-8", XML_PARSE_IGNORE_ENC, "XML-Text");
  xmlDocPtr doc = holder->Doc;
  if (doc->encoding != nullptr) xmlFree(const_cast<xmlChar*>(doc->encoding));
  // The declared name no longer applies, so the tree is marked UTF-8, which SaveToFile then uses.
  doc->encoding = xmlStrdup(X("UTF-8"));
  Replace(std::move(holder));
}

// Needs an active document; both callers check FHolder first.
std::string TXMLDocument::Dump(const char* AEncoding) const {
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
  // Indenting works on loaded documents because Parse drops blank text nodes; libxml2 does not
  // indent inside an element that has text among its children.
  int options = (FOptions & doNodeAutoIndent) != 0 ? XML_SAVE_FORMAT : 0;
  xmlSaveCtxtPtr save = buffer ? xmlSaveToBuffer(buffer.get(), AEncoding, options) : nullptr;
  if (save == nullptr)
    throw EXMLDocError(std::string("XML-Dokument kann nicht in der Zeichenkodierung '") +
                       AEncoding + "' ausgegeben werden");
  long written = xmlSaveDoc(save, FHolder->Doc);
  // xmlSaveClose stands first so that it runs even when writing failed: it frees the save context.
  // It also flushes, so the buffer is complete only after it.
  if (xmlSaveClose(save) < 0 || written < 0)
    throw EXMLDocError(std::string("XML-Dokument kann nicht in der Zeichenkodierung '") +
                       AEncoding + "' ausgegeben werden");
  // The length is passed explicitly because encodings such as UTF-16 put zero bytes into the
  // output.
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<size_t>(xmlBufferLength(buffer.get())));
}

void TXMLDocument::SaveToFile(const std::string& AFileName) const {
  if (!FHolder) throw EXMLDocError("XML-Dokument ist nicht aktiv");
  const xmlChar* encoding = FHolder->Doc->encoding;
  // Dump finishes before the file is touched, so an encoding that cannot be written leaves an
  // existing file unchanged.
  SaveStringToFile(AFileName,
                   Dump(encoding != nullptr ? reinterpret_cast<const char*>(encoding) : "UTF-8"));
}

std::string TXMLDocument::XML() const {
  // An inactive document gives an empty text here, whereas SaveToFile throws.
  if (!FHolder) return std::string();
  return Dump("UTF-8");
}
