/*
 * Loads tables and table fields from XML and finds them by alias. Tables must be loaded first,
 * because a field resolves its table while it loads and keeps a borrowed pointer to it. The field
 * list caches alias positions in an index, which is rebuilt on the first lookup after a field was
 * added, removed or given another alias. Value conversion and column classes are chosen by the
 * field's data type.
 */
#include "dataobject/qelDODefTable.h"

#include "dataobject/qelDODefXMLRead.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelXMLDocument.h"
#include "platform/rtl/StringList.h"

using namespace qel_dodef;

// ---- TqelDODefTable ----

TqelDODefTable::TqelDODefTable() : FXMElement(std::make_unique<TqelXMLElement>()) {}

// Defined here because the header only forward-declares TqelXMLElement, and unique_ptr needs the
// complete type to delete it.
TqelDODefTable::~TqelDODefTable() = default;

void TqelDODefTable::LoadFromXMLNode(const TXMLNode& ANode) {
  TqelXMLElement& e = *FXMElement;
  FName = ReadText(e, ANode, "Name");
  FAlias = ReadText(e, ANode, "Alias");
  FFieldPrefix = ReadText(e, ANode, "FieldPrefix");
  FJoinType = ReadText(e, ANode, "JoinType");
  FJoinCondition = ReadText(e, ANode, "JoinCondition");
}

// ---- TqelDODefTableList ----

TqelDODefTable* TqelDODefTableList::AddTable() {
  return Append(std::make_unique<TqelDODefTable>());
}

TqelDODefTable* TqelDODefTableList::GetByAlias(const std::string& ATblAlias) const {
  for (TqelDODefTable* table : *this)
    if (SameText(table->Alias(), ATblAlias)) return table;
  return nullptr;
}

void TqelDODefTableList::LoadFromXMLNode(const TXMLNode& ANode) {
  ForEachChildNamed(ANode, "Table", false,
                    [this](const TXMLNode& AChild) { AddTable()->LoadFromXMLNode(AChild); });
}

// ---- TqelDODefTableField ----

TqelDODefTableField::TqelDODefTableField() : FXMElement(std::make_unique<TqelXMLElement>()) {}

TqelDODefTableField::~TqelDODefTableField() = default;

void TqelDODefTableField::SetAlias(std::string AValue) {
  FAlias = std::move(AValue);
  if (FOwnerList) FOwnerList->InvalidateIndex();
}

const TFieldClass* TqelDODefTableField::DBFieldClass() const {
  if (const TFieldClass* cls = DODefTableFieldClass(FDataType)) return cls;
  throw EqelDataObjectDefinition("TqelDODefField.DBFieldClass für Feld " + FName +
                                 " kann nicht ermittelt werden, der Datentyp wird nicht "
                                 "unterstützt");
}

// The leading :: picks the free function; without it the name would resolve to this one-argument
// member.
Variant TqelDODefTableField::ConvertToTableFieldValue(const Variant& AValue) const {
  return ::ConvertToTableFieldValue(FDataType, AValue);
}

Variant TqelDODefTableField::ConvertFromTableFieldValue(const Variant& AValue) const {
  return ::ConvertFromTableFieldValue(FDataType, AValue);
}

void TqelDODefTableField::LoadFromXMLNode(const TXMLNode& ANode,
                                          const TqelDODefTableList& ATableList) {
  TqelXMLElement& e = *FXMElement;
  FTblAlias = ReadText(e, ANode, "TblAlias");
  FName = ReadText(e, ANode, "Name");
  FTable = ATableList.GetByAlias(FTblAlias);
  if (!FTable)
    throw EqelDataObjectDefinition("Load TableField von XML: " + FTblAlias + "." + FName +
                                   " kann nicht erstellt werden, die Tabelle mit Alias " +
                                   FTblAlias + " ist nicht vorhanden");
  FCaption = ReadText(e, ANode, "Caption");
  FExpression = ReadText(e, ANode, "Expression");
  FDataType = StrToDODefDataType(ReadText(e, ANode, "DataType"));
  // The data type must be known by now: the fallback width is 255 for strings and 0 for other
  // types.
  FWidth = ReadInteger(e, ANode, "Width", FDataType == dodtString ? 255 : 0);
  FDisplayOption = ReadText(e, ANode, "DisplayOption");
  // Needs both the table and the name: prefix KD and column NR give KD_NR, and an empty prefix
  // gives _NR.
  SetAlias(FTable->FieldPrefix() + "_" + FName);
}

// ---- TqelDODefTableFieldList ----

TqelDODefTableField* TqelDODefTableFieldList::AddField() {
  return Append(std::make_unique<TqelDODefTableField>());
}

TqelDODefTableField* TqelDODefTableFieldList::GetByFieldAlias(
    const std::string& AFieldAlias) const {
  if (!FIndexValid) {
    FIndex.clear();
    int i = 0;
    // emplace keeps the first entry of a key while i still advances: the aliases A, B, a give a ->
    // 0 and b -> 1.
    for (TqelDODefTableField* field : *this) FIndex.emplace(LowerCase(field->Alias()), i++);
    FIndexValid = true;
  }
  auto it = FIndex.find(LowerCase(AFieldAlias));
  return it == FIndex.end() ? nullptr : Items(it->second);
}

void TqelDODefTableFieldList::LoadFromXMLNode(const TXMLNode& ANode,
                                              const TqelDODefTableList& ATableList) {
  ForEachChildNamed(ANode, "Field", false, [&](const TXMLNode& AChild) {
    AddField()->LoadFromXMLNode(AChild, ATableList);
  });
}

void TqelDODefTableFieldList::Notify(TqelDODefTableField* AItem, TqelDODefListAction AAction) {
  // A field that leaves loses its back pointer, so a later SetAlias on an extracted field does not
  // reach into this list.
  AItem->FOwnerList = AAction == TqelDODefListAction::Added ? this : nullptr;
  InvalidateIndex();
}
