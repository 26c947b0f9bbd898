#pragma once
/// \file
/// Freeing owned objects, and the typed text form of numbers and Booleans. The typed text form
/// never depends on, nor changes, the process locale or FormatSettings().

#include <memory>
#include <string>

/// Clears AObject, then frees the object it held (nothing happens when it held none), so the
/// object's destructor already sees its owner's reference cleared.
template <class T, class D>
void FreeAndClear(std::unique_ptr<T, D>& AObject) {
  std::unique_ptr<T, D> doomed = std::move(AObject);
  doomed.reset();
}

/// Scientific notation with 15 significant digits: "1.50000000000000E+000",
/// "-2.50000000000000E-001". Not-a-number and infinities give "NAN", "INF" and "-INF".
std::string FloatToISOText(double AValue);
/// Reads a number with "." as decimal separator and no thousands separators (also "NAN", "INF",
/// "-INF"); raises EConvertError for text that is no number.
double ISOTextToFloat(const std::string& AText);

/// "true" or "false".
std::string BoolToISOText(bool AValue);
/// "true"/"1" give true, "false"/"0" give false (case ignored, nothing trimmed); any other text
/// raises Exception "Text '<text>' kann nicht als Boolean interpretiert werden.".
bool ISOTextToBool(const std::string& AText);
