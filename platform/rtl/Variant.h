#pragma once
/// \file
/// A tagged value that follows the platform's variant: empty and Null differ, numbers keep the
/// type code they were made with, currency is a fixed-point value with four decimals, arrays are
/// one-dimensional with their own bounds.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

/// Variant type codes.
enum : uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varOleStr = 8,
  varDispatch = 9,
  varError = 10,
  varBoolean = 11,
  varVariant = 12,
  varUnknown = 13,
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varInt64 = 20,
  varUInt64 = 21,
  varStrArg = 72,
  varString = 256,
  varAny = 257,
  varUString = 258,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000,
};

/// Currency: a 64-bit integer counting ten-thousandths.
struct Currency {
  int64_t Scaled = 0;  ///< the value times 10000
  /// The currency nearest to AValue, rounded to four decimals.
  static Currency FromDouble(double AValue);
  /// The value as a floating-point number.
  double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
  /// The exact decimal text, "." as separator: trailing zeros of the fraction and a trailing
  /// point dropped, or with AFourDecimals always four decimals ("-12.5000").
  std::string ToText(bool AFourDecimals = false) const;
  /// Equal when the scaled values are equal.
  friend bool operator==(Currency, Currency) = default;
};

class Variant;
/// The items of a variant array.
using VariantArray = std::vector<Variant>;

/// An empty, Null, integer, floating-point, currency, date-time, Boolean or text value, or a
/// one-dimensional array of them.
class Variant {
 public:
  Variant() = default;  ///< empty
  /// A varInteger.
  Variant(int32_t AValue) : FType(varInteger), FData(int64_t{AValue}) {}
  /// A varInt64.
  Variant(int64_t AValue) : FType(varInt64), FData(AValue) {}
  /// A varDouble.
  Variant(double AValue) : FType(varDouble), FData(AValue) {}
  /// A varBoolean.
  Variant(bool AValue) : FType(varBoolean), FData(int64_t{AValue}) {}
  /// A varCurrency.
  Variant(Currency AValue) : FType(varCurrency), FData(AValue.Scaled) {}
  /// A varUString.
  Variant(std::string AValue) : FType(varUString), FData(std::move(AValue)) {}
  /// A varUString holding a copy of the C string AValue.
  Variant(const char* AValue) : Variant(std::string(AValue)) {}

  /// The Null value (unlike the empty one: a known "no value").
  static Variant Null();
  /// A varDate holding ADateTime.
  static Variant FromDateTime(double ADateTime);
  /// An integer of the given integer type code (varSmallint, varByte, ...); the value is cut
  /// to that type's range as the platform would store it.
  static Variant FromInteger(int64_t AValue, uint16_t AVarType);
  /// A single-precision float.
  static Variant FromSingle(float AValue);
  /// A string with another string type code (varOleStr, varString).
  static Variant FromString(std::string AValue, uint16_t AVarType);
  /// A one-dimensional array of variants with lower bound ALow.
  static Variant FromArray(VariantArray AItems, int ALow = 0);

  /// The type code, with varArray set for an array.
  uint16_t VarType() const { return FType; }
  /// True for the empty value.
  bool IsEmpty() const { return FType == varEmpty; }
  /// True for Null.
  bool IsNull() const { return FType == varNull; }
  /// True for an array.
  bool IsArray() const { return (FType & varArray) != 0; }
  /// True for any of the string types (varUString, varString, varOleStr, varStrArg).
  bool IsString() const;
  bool IsOrdinal() const;  ///< any integer type or Boolean
  bool IsFloat() const;    ///< single, double, currency
  bool IsNumeric() const;  ///< ordinal or float
  /// The text of a string variant without a copy; nullptr for every other type.
  const std::string* TextPtr() const { return std::get_if<std::string>(&FData); }
  /// The same, writable: refilling it keeps the type code and reuses the buffer.
  std::string* TextPtr() { return std::get_if<std::string>(&FData); }

  /// @{
  /// Conversions, as the platform converts: text that is no number raises EConvertError;
  /// Null (and arrays) raise EVariantTypeCastError, and so does a number outside the target's
  /// range; empty reads as 0, false or the empty text.
  std::string AsString() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsFloat() const;
  bool AsBoolean() const;
  double AsDateTime() const;
  Currency AsCurrency() const;
  /// @}

  /// @{
  /// Array bounds and items; raise EVariantError on a variant that is no array.
  int ArrayLowBound() const;
  int ArrayHighBound() const;
  const Variant& ArrayItem(int AIndex) const;
  /// @}

  /// The platform's variant "=": numbers compare by value, a number and a text compare as
  /// numbers, texts compare exactly, Null equals only Null, empty reads as 0 or the empty text.
  /// Raises EVariantTypeCastError when a text cannot be converted for the comparison.
  friend bool operator==(const Variant& A, const Variant& B);

  /// Name of a type code as the platform spells it in cast errors ("Null", "Integer", ...).
  static std::string TypeName(uint16_t AVarType);

 private:
  struct ArrayData {
    int Low = 0;
    VariantArray Items;
  };
  uint16_t FType = varEmpty;
  std::variant<std::monostate, int64_t, double, std::string, std::shared_ptr<const ArrayData>>
      FData;

  [[noreturn]] void CastError(uint16_t ATarget) const;
};

/// @{
/// Platform conversions between text and numbers, independent of the process locale.
/// StrToInt/StrToInt64 allow leading blanks and a sign; StrToFloat allows surrounding blanks and
/// uses ADecimalSeparator. All raise EConvertError with the platform's message.
int32_t StrToInt(const std::string& AText);
int64_t StrToInt64(const std::string& AText);
double StrToFloat(const std::string& AText, char ADecimalSeparator);
bool TryStrToInt64(const std::string& AText, int64_t& AValue);
bool TryStrToFloat(const std::string& AText, double& AValue, char ADecimalSeparator);
/// @}
/// Shortest general text with up to 15 significant digits ("1.5", "1E20"), using
/// ADecimalSeparator.
std::string FloatToStr(double AValue, char ADecimalSeparator);
