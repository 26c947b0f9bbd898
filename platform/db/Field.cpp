/*
 * Carries values between the current row and the callers for each column type. A write ends in
 * SetAsVariant, which asks the dataset for the pending row's slot, lets the field class convert
 * the value with its ConvertValue and marks the row as modified. Reads take the row's value
 * through Value() and turn Null into an empty text or zero in the typed getters. GetText forms the
 * text for showing or editing, with the display format where one applies. A field must belong to a
 * dataset in edit or insert mode before it can be written.
 */
#include "platform/db/Field.h"

#include <cmath>
#include <limits>

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/FormatFloat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"

// The last argument is the maker through which a class reference creates an instance. TField and
// TNumericField pass nullptr because they serve as bases for the concrete field classes.
QEL_DEFINE_CLASS(TField, TObject, TFieldClass, nullptr)
QEL_DEFINE_CLASS(TStringField, TField, TFieldClass, TFieldClass::Make<TStringField>)
QEL_DEFINE_CLASS(TMemoField, TField, TFieldClass, TFieldClass::Make<TMemoField>)
QEL_DEFINE_CLASS(TNumericField, TField, TFieldClass, nullptr)
QEL_DEFINE_CLASS(TIntegerField, TNumericField, TFieldClass, TFieldClass::Make<TIntegerField>)
QEL_DEFINE_CLASS(TLargeintField, TNumericField, TFieldClass, TFieldClass::Make<TLargeintField>)
QEL_DEFINE_CLASS(TFloatField, TNumericField, TFieldClass, TFieldClass::Make<TFloatField>)
QEL_DEFINE_CLASS(TCurrencyField, TFloatField, TFieldClass, TFieldClass::Make<TCurrencyField>)
QEL_DEFINE_CLASS(TBooleanField, TField, TFieldClass, TFieldClass::Make<TBooleanField>)
QEL_DEFINE_CLASS(TDateTimeField, TField, TFieldClass, TFieldClass::Make<TDateTimeField>)
QEL_DEFINE_CLASS(TDateField, TDateTimeField, TFieldClass, TFieldClass::Make<TDateField>)
QEL_DEFINE_CLASS(TTimeField, TDateTimeField, TFieldClass, TFieldClass::Make<TTimeField>)

namespace {

const Variant kNull = Variant::Null();

// Text fields store every string kind as one text variant.
Variant ToText(const Variant& AValue) {
  // A value that already has the stored kind passes unchanged; an integer 42, say, becomes the
  // text "42".
  if (AValue.VarType() == varUString) return AValue;
  return Variant(AValue.AsString());
}

// The stored value as text; a text is copied straight, without a conversion.
std::string StoredText(const Variant& AValue) {
  const std::string* text = AValue.TextPtr();
  if (text) return *text;
  return AValue.IsNull() ? std::string() : AValue.AsString();
}

// An integer column's text: its display format mask when set, else the plain digits.
std::string IntegerText(int64_t AValue, const std::string& ADisplayFormat) {
  // The mask route goes through double, which holds every integer exactly only up to 2^53; the
  // plain route keeps all 64 bits.
  if (!ADisplayFormat.empty()) return FormatFloat(ADisplayFormat, static_cast<double>(AValue));
  return std::to_string(AValue);
}

// The date part of a date-time; negative values count days before 1899-12-30 with a positive
// time fraction, so the date part is the value without its fraction.
double DatePart(double AValue) {
  // Truncation goes towards zero, which this encoding needs: -1.25 is 06:00 on 1899-12-29, day -1,
  // whereas rounding down would give day -2.
  return std::trunc(AValue);
}

double TimePart(double AValue) {
  // The sign belongs to the day alone, so the fraction is made positive: -1.25 gives 0.25, which
  // is 06:00.
  return std::fabs(AValue - std::trunc(AValue));
}

// A time of day alone, "hh:nn" or "hh:nn:ss"; raises EConvertError.
TDateTime StrToTime(const std::string& AText) {
  std::string t = Trim(AText);
  int parts[3] = {0, 0, 0};
  int count = 0;
  bool ok = true;
  // Each pass takes the text up to the next separator. "7:05" yields 7 and 5 and leaves the
  // seconds at 0, while "7:" fails on its empty last part. A fourth part fails on count < 3,
  // before anything could be written past the array.
  for (size_t start = 0; ok;) {
    size_t sep = t.find(FormatSettings().TimeSeparator, start);
    std::string part = t.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    int64_t n = 0;
    ok = count < 3 && !part.empty() && part.size() <= 2 && TryStrToInt64(part, n) && n >= 0;
    if (ok) parts[count++] = static_cast<int>(n);
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  TDateTime time = 0;
  // One number alone, such as "12", is refused because hours and minutes are both required.
  if (!ok || count < 2 || !TryEncodeTime(parts[0], parts[1], parts[2], 0, time))
    throw EConvertError("'" + AText + "' ist keine gültige Uhrzeit");
  return time;
}

}  // namespace

// --- TField ----------------------------------------------------------------------------------

TField::TField(TFieldType ADataType, TAlignment AAlignment, int ASize)
    : FSize(ASize), FDataType(ADataType), FAlignment(AAlignment) {}

TField::~TField() = default;

// One past the shared Null, so that FLooseRow[-1] (an unattached field's Index) reads it.
const Variant* const TField::FLooseRow = &kNull + 1;

void TField::RaiseNoRow() const {
  // Only the dataset's own pointer is ever null, and only while its fetch failure stands.
  FDataSet->RaiseFetchFailure();
}

// Ownership moves into the dataset's field list; the returned pointer only refers to the field.
TField* TField::Attach(std::unique_ptr<TField> AField, TDataSet& ADataSet) {
  return ADataSet.Fields().Add(std::move(AField));
}

// Creates a fresh object through the class reference; name, size and formats are not carried over
// here.
std::unique_ptr<TField> TField::NewOfSameClass() const {
  return FieldClass()->Create();
}

void TField::SetAsVariant(const Variant& AValue) {
  if (!FDataSet) throw EDatabaseError("Feld '" + FFieldName + "' hat keine Datenmenge");
  Variant& slot = FDataSet->EditSlot(FIndex);  // raises outside edit/insert mode
  // Converted before anything is stored, so a failed conversion leaves the row as it was.
  slot = (AValue.IsNull() || AValue.IsEmpty()) ? kNull : ConvertValue(AValue);
  // Reached only when the conversion succeeded. CheckBrowseMode posts a pending row with this flag
  // set and cancels one without it, so a row whose only write failed is dropped there.
  FDataSet->FModified = true;
}

// Counts as a write like any other: it needs edit or insert mode and marks the row as modified.
void TField::Clear() {
  SetAsVariant(kNull);
}

std::string TField::AsString() const {
  const Variant& v = Value();
  return v.IsNull() ? std::string() : v.AsString();
}

// Null reads as 0 here and in the other numeric getters, so a caller that must tell the two apart
// has to ask IsNull.
int32_t TField::AsInteger() const {
  const Variant& v = Value();
  return v.IsNull() ? 0 : v.AsInteger();
}

int64_t TField::AsLargeInt() const {
  const Variant& v = Value();
  return v.IsNull() ? 0 : v.AsInt64();
}

double TField::AsFloat() const {
  const Variant& v = Value();
  return v.IsNull() ? 0 : v.AsFloat();
}

Currency TField::AsCurrency() const {
  const Variant& v = Value();
  return v.IsNull() ? Currency{} : v.AsCurrency();
}

// Null reads as 0, which as a date-time is midnight on 1899-12-30.
TDateTime TField::AsDateTime() const {
  const Variant& v = Value();
  return v.IsNull() ? 0 : v.AsDateTime();
}

bool TField::AsBoolean() const {
  const Variant& v = Value();
  return v.IsNull() ? false : v.AsBoolean();
}

void TField::SetAsString(const std::string& AValue) {
  // An empty text means "no value" for every field that does not hold text.
  if (AValue.empty())
    Clear();
  else
    SetAsVariant(Variant(AValue));
}

// No version of GetText in these classes tests for Null; the AsString overrides that build on it
// do so first.
std::string TField::GetText(bool) const {
  return Value().AsString();
}

// --- text fields -----------------------------------------------------------------------------

Variant TStringField::ConvertValue(const Variant& AValue) const {
  return ToText(AValue);
}

// Gives the same result as ConvertValue, but moves a text already in stored form instead of
// copying it.
Variant TStringField::TakeValue(Variant&& AValue) const {
  if (AValue.VarType() == varUString) return std::move(AValue);
  return ConvertValue(AValue);
}

std::string TStringField::AsString() const {
  return StoredText(Value());
}

// Bypasses the base's test for empty text, so "" is passed on as a text and not turned into Null
// here.
void TStringField::SetAsString(const std::string& AValue) {
  SetAsVariant(Variant(AValue));
}

Variant TMemoField::ConvertValue(const Variant& AValue) const {
  return ToText(AValue);
}

Variant TMemoField::TakeValue(Variant&& AValue) const {
  if (AValue.VarType() == varUString) return std::move(AValue);
  return ConvertValue(AValue);
}

std::string TMemoField::AsString() const {
  return StoredText(Value());
}

void TMemoField::SetAsString(const std::string& AValue) {
  SetAsVariant(Variant(AValue));
}

// --- numbers ---------------------------------------------------------------------------------

Variant TIntegerField::ConvertValue(const Variant& AValue) const {
  // Read as 64 bits first, so that a wider value is refused with the field's name and range
  // rather than as a bare type cast; it is never cut to 32 bits.
  const int64_t v = AValue.IsString() ? StrToInt64(AValue.AsString()) : AValue.AsInt64();
  // The comparison runs in 64 bits, so 2147483648 is seen as one too large, while 2147483647 still
  // passes.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw EConvertError("Der Wert " + std::to_string(v) +
                        " liegt außerhalb des Bereichs des Integer-Feldes '" + FieldName() +
                        "' (-2147483648 bis 2147483647)");
  return Variant(static_cast<int32_t>(v));
}

std::string TIntegerField::GetText(bool) const {
  return IntegerText(Value().AsInt64(), DisplayFormat());
}

Variant TLargeintField::ConvertValue(const Variant& AValue) const {
  return Variant(AValue.AsInt64());
}

std::string TLargeintField::GetText(bool) const {
  return IntegerText(Value().AsInt64(), DisplayFormat());
}

Variant TFloatField::ConvertValue(const Variant& AValue) const {
  return Variant(AValue.AsFloat());
}

// The mask applies to the editing text too, unlike in the date and time fields, which use it for
// display only.
std::string TFloatField::GetText(bool) const {
  double v = Value().AsFloat();
  if (!DisplayFormat().empty()) return FormatFloat(DisplayFormat(), v);
  return FloatToStr(v, FormatSettings().DecimalSeparator);
}

Variant TCurrencyField::ConvertValue(const Variant& AValue) const {
  return Variant(AValue.AsCurrency());
}

// The double serves formatting only; the row keeps its Currency value. A mask overrides both
// built-in forms.
std::string TCurrencyField::GetText(bool ADisplayText) const {
  double v = Value().AsFloat();
  if (!DisplayFormat().empty()) return FormatFloat(DisplayFormat(), v);
  // Money reads as money: two decimals; the display form also groups thousands.
  return FormatFloat(ADisplayText ? "#,##0.00" : "0.00", v);
}

// --- Boolean ---------------------------------------------------------------------------------

void TBooleanField::SetDisplayValues(std::string AValue) {
  FDisplayValues = std::move(AValue);
  if (FDisplayValues.empty()) {
    FTrueText = "True";
    FFalseText = "False";
    return;
  }
  // "Ja;Nein" gives "Ja" for true and "Nein" for false. Only the first semicolon splits, and
  // without one the whole text stands for true and false shows as empty.
  size_t sep = FDisplayValues.find(';');
  FTrueText = FDisplayValues.substr(0, sep);
  FFalseText = sep == std::string::npos ? std::string() : FDisplayValues.substr(sep + 1);
}

// A text arriving through SetAsVariant follows AsBoolean's rules; the display texts count only in
// SetAsString.
Variant TBooleanField::ConvertValue(const Variant& AValue) const {
  return Variant(AValue.AsBoolean());
}

std::string TBooleanField::AsString() const {
  return IsNull() ? std::string() : GetText(false);
}

// Accepts the texts that AsString returns, in any letter case. Empty is tested first, so it means
// Null even when the false text is empty.
void TBooleanField::SetAsString(const std::string& AValue) {
  if (AValue.empty()) {
    Clear();
  } else if (SameText(AValue, FTrueText)) {
    SetAsVariant(Variant(true));
  } else if (SameText(AValue, FFalseText)) {
    SetAsVariant(Variant(false));
  } else {
    throw EConvertError("'" + AValue + "' ist kein gültiger boolescher Wert für das Feld '" +
                        FieldName() + "'");
  }
}

std::string TBooleanField::GetText(bool) const {
  return Value().AsBoolean() ? FTrueText : FFalseText;
}

// --- date and time ---------------------------------------------------------------------------

Variant TDateTimeField::ConvertValue(const Variant& AValue) const {
  return Variant::FromDateTime(AValue.AsDateTime());
}

std::string TDateTimeField::AsString() const {
  return IsNull() ? std::string() : GetText(false);
}

// The parsed value still passes through the virtual ConvertValue, where a subclass can cut it to
// its own part.
void TDateTimeField::SetAsString(const std::string& AValue) {
  if (AValue.empty())
    Clear();
  else
    SetAsVariant(Variant::FromDateTime(StrToDateTime(AValue)));
}

// AsString asks for the non-display form, so its result does not depend on the mask.
std::string TDateTimeField::GetText(bool ADisplayText) const {
  double v = Value().AsFloat();
  if (ADisplayText && !DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), v);
  return DateTimeToStr(v);
}

// Drops the time before storing, so 45000.75 is kept as 45000 and values of the same day compare
// equal.
Variant TDateField::ConvertValue(const Variant& AValue) const {
  return Variant::FromDateTime(DatePart(AValue.AsDateTime()));
}

std::string TDateField::GetText(bool ADisplayText) const {
  double v = Value().AsFloat();
  if (ADisplayText && !DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), v);
  return DateToStr(v);
}

Variant TTimeField::ConvertValue(const Variant& AValue) const {
  const std::string* text = AValue.TextPtr();
  // A text without a date separator is read as a time alone: "14:30" is stored as 14.5 / 24, about
  // 0.604. Other input is converted as a full date-time and then loses its day, so 45000.75
  // becomes 0.75, or 18:00.
  if (text && text->find(FormatSettings().DateSeparator) == std::string::npos)
    return Variant::FromDateTime(StrToTime(*text));
  return Variant::FromDateTime(TimePart(AValue.AsDateTime()));
}

// Hands the text on unparsed, because ConvertValue must see it to recognise a time without a date.
// Blanks alone also clear the field.
void TTimeField::SetAsString(const std::string& AValue) {
  if (Trim(AValue).empty())
    Clear();
  else
    SetAsVariant(Variant(AValue));
}

std::string TTimeField::GetText(bool ADisplayText) const {
  double v = Value().AsFloat();
  if (ADisplayText && !DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), v);
  return TimeToStr(v);
}
