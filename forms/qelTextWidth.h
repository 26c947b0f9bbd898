#pragma once
/// \file
/// The width of a text field in characters. A definition's `Width` and the database's column
/// count characters (Unicode code points: the library's texts are UTF-8), while Qt's texts
/// count UTF-16 code units, in which a character beyond the 16-bit range (an emoji such as
/// U+1F600) takes two, a surrogate pair. The rule here, written once for every control that
/// is kept within a width, counts characters and never cuts a pair in half.

#include <QPointer>
#include <QString>
#include <QValidator>

class QLineEdit;

/// The characters of AText: a surrogate pair counts as one, as does a lone surrogate.
qsizetype CharacterCount(QStringView AText);

/// Cuts AText after its first AWidth characters (none for AWidth <= 0), never inside a pair;
/// a text within the width stays as it is.
void CutToWidth(QString& AText, qsizetype AWidth);

/// Keeps a QLineEdit within a width in characters (see the file comment):
/// - an edit of the user that would make the text longer (typed, pasted, dropped, committed by
///   an input method, and QLineEdit::insert) is refused as a whole, as Qt's validators refuse
///   what they do not accept: the text, cursor, selection and undo history stay as they were,
///   and the line edit emits inputRejected. A paste that does not fit whole is so never cut
///   without the user seeing it;
/// - a text the program sets (setText, and so a field's value shown) is cut after the width
///   (CutToWidth).
/// A validator the line edit had before stays in force: it validates first, then the width.
/// Qt's own limit (maxLength) counts code units and is left alone. The validator belongs to its
/// line edit (a Qt child of it).
class TqelTextWidthValidator : public QValidator {
  Q_OBJECT

 public:
  /// Keeps AEdit within AWidth characters from now on (AWidth > 0; 0 refuses every text), cuts
  /// its present text and starts its undo history anew: makes a new validator AEdit's one, or
  /// gives the one it has already the new width.
  static TqelTextWidthValidator* Limit(QLineEdit& AEdit, int AWidth);

  /// The width in characters.
  int Width() const { return FWidth; }

  /// Acceptable while AInput holds at most Width() characters (after the inner validator);
  /// an edit beyond it is Invalid, so Qt refuses it whole.
  State validate(QString& AInput, int& APos) const override;
  /// Cuts AInput to Width() characters (CutToWidth), after the inner validator's own fixup.
  void fixup(QString& AInput) const override;

 private:
  TqelTextWidthValidator(QLineEdit& AEdit, int AWidth);

  QLineEdit* FEdit;
  int FWidth;
  QPointer<const QValidator> FInner;  ///< the line edit's validator before, if it had one
};
