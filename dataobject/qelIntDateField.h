#pragma once
/// \file
/// The column of a date that the database keeps as the integer yyyymmdd, in datasets made after
/// a view. The value stays that integer (copies and keys compare as stored); the text is the
/// date, which is what a person reads in a grid or types into a form.

#include "platform/db/Field.h"

/// A column of integer dates: stores yyyymmdd, shows and takes the date.
class TqelIntDateField : public TIntegerField {
 public:
  QEL_DECLARE_CLASS(TFieldClass)
  TqelIntDateField() = default;

  /// Takes a date text (as StrToDateTime reads it) or the stored integer; empty clears.
  void SetAsString(const std::string& AValue) override;

 protected:
  /// The date in the short date form; an integer that is no date shows as the integer.
  std::string GetText(bool ADisplayText) const override;
};
