#include "forms/qelTextWidth.h"

#include <QLineEdit>
#include <algorithm>

namespace {

// Whether a surrogate pair (one character) begins at AText[AIndex].
bool PairAt(QStringView AText, qsizetype AIndex) {
  return AIndex + 1 < AText.size() && AText[AIndex].isHighSurrogate() &&
         AText[AIndex + 1].isLowSurrogate();
}

}  // namespace

qsizetype CharacterCount(QStringView AText) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < AText.size(); i += PairAt(AText, i) ? 2 : 1) ++count;
  return count;
}

void CutToWidth(QString& AText, qsizetype AWidth) {
  qsizetype end = 0;
  for (qsizetype kept = 0; kept < AWidth && end < AText.size(); ++kept)
    end += PairAt(AText, end) ? 2 : 1;
  AText.truncate(end);
}

TqelTextWidthValidator* TqelTextWidthValidator::Limit(QLineEdit& AEdit, int AWidth) {
  auto* validator = const_cast<TqelTextWidthValidator*>(
      qobject_cast<const TqelTextWidthValidator*>(AEdit.validator()));
  if (validator && validator->FEdit == &AEdit)
    validator->FWidth = std::max(AWidth, 0);
  else
    validator = new TqelTextWidthValidator(AEdit, AWidth);
  // The present text is cut as a text the program sets is. Setting it starts the undo history
  // anew, so that no undo brings back a text of an earlier, greater width.
  QString text = AEdit.text();
  CutToWidth(text, validator->FWidth);
  AEdit.setText(text);
  return validator;
}

TqelTextWidthValidator::TqelTextWidthValidator(QLineEdit& AEdit, int AWidth)
    : QValidator(&AEdit), FEdit(&AEdit), FWidth(std::max(AWidth, 0)), FInner(AEdit.validator()) {
  AEdit.setValidator(this);
}

QValidator::State TqelTextWidthValidator::validate(QString& AInput, int& APos) const {
  State state = FInner ? FInner->validate(AInput, APos) : Acceptable;
  if (state == Invalid || CharacterCount(AInput) <= FWidth) return state;
  // The line edit records an edit of the user in its undo history; a text the program sets
  // starts the history anew, empty. Refused, the edit is undone by the line edit, which keeps
  // the history; shortened, it would be set anew as a whole, which clears the history. (An edit
  // the line edit offers no undo for, as in its password modes, is shortened.)
  if (FEdit->isUndoAvailable()) return Invalid;
  CutToWidth(AInput, FWidth);
  APos = std::min(APos, static_cast<int>(AInput.size()));
  if (FInner) {
    state = FInner->validate(AInput, APos);
    if (CharacterCount(AInput) > FWidth) return Invalid;
  }
  return state;
}

void TqelTextWidthValidator::fixup(QString& AInput) const {
  if (FInner) FInner->fixup(AInput);
  CutToWidth(AInput, FWidth);
}
