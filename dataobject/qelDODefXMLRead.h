#pragma once
/// \file
/// Attribute reading shared by the loaders of the definition items. Internal to the definition
/// units: the typed defaults decide how each attribute is converted.

#include <string>

#include "foundation/qelVariant.h"
#include "foundation/qelXMLDocument.h"
#include "platform/rtl/StringList.h"

namespace qel_dodef {

/// A text attribute: as written (line feeds become CR LF), the empty text when blank, ADefault
/// when missing.
inline std::string ReadText(TqelXMLElement& AElement, const TXMLNode& ANode, const char* AName,
                            const std::string& ADefault = std::string()) {
  return VarToStrDefault(AElement.GetAttributeTypedValue(AName, Variant(ADefault), ANode),
                         std::string());
}

/// An integer attribute; a blank value reads as Null, which raises the platform's conversion
/// error, as does text that is no integer.
inline int32_t ReadInteger(TqelXMLElement& AElement, const TXMLNode& ANode, const char* AName,
                           int32_t ADefault) {
  return AElement.GetAttributeTypedValue(AName, Variant(ADefault), ANode).AsInteger();
}

/// A Boolean attribute (true, false, 1, 0 in any letter case); a blank value reads as Null,
/// which raises the platform's conversion error.
inline bool ReadBoolean(TqelXMLElement& AElement, const TXMLNode& ANode, const char* AName,
                        bool ADefault) {
  return AElement.GetAttributeTypedValue(AName, Variant(ADefault), ANode).AsBoolean();
}

/// Calls AVisit for every child of ANode whose name is ANodeName (exact, or without regard to
/// case when AIgnoreCase), in document order. Walks the sibling chain once instead of looking
/// each child up by position.
template <class F>
void ForEachChildNamed(const TXMLNode& ANode, const std::string& ANodeName, bool AIgnoreCase,
                       F&& AVisit) {
  for (TXMLNode child = ANode.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != TXMLNodeType::Element) continue;
    const std::string name = child.NodeName();
    if (AIgnoreCase ? SameText(name, ANodeName) : name == ANodeName) AVisit(child);
  }
}

}  // namespace qel_dodef
