#include "forms/qelTextWidth.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <string>

#include "forms/tests/qelFormsTestSupport.h"

namespace {

// U+1F600, a character beyond the 16-bit range: two UTF-16 code units, four bytes of UTF-8.
const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80");

QString Emojis(int ACount) {
  return Emoji.repeated(ACount);
}

// Whether AText holds half a character: a surrogate without its other half.
bool HasLoneSurrogate(const QString& AText) {
  for (qsizetype i = 0; i < AText.size(); ++i) {
    if (AText[i].isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate())
      ++i;
    else if (AText[i].isSurrogate())
      return true;
  }
  return false;
}

TEST(qelTextWidth, CharacterCountCountsCodePoints) {
  EXPECT_EQ(CharacterCount(u""), 0);
  EXPECT_EQ(CharacterCount(u"Größe"), 5);
  EXPECT_EQ(CharacterCount(QString("Team " + Emojis(15))), 20);
  EXPECT_EQ(QString("Team " + Emojis(15)).size(), 35);
  // A lone surrogate is one character, as the line edit's cursor treats it.
  EXPECT_EQ(CharacterCount(QString(Emoji.left(1) + "a" + Emoji.right(1))), 3);
}

TEST(qelTextWidth, CutToWidthKeepsWholeCharacters) {
  struct TCase {
    const char* Name;
    QString Text;
    qsizetype Width;
    QString Cut;
  };
  const QString team = "Team " + Emojis(15);
  const TCase cases[] = {
      {"within the width", team, 20, team},
      {"one beyond", team + Emoji, 20, team},
      {"after a pair", "ab" + Emojis(3), 3, "ab" + Emoji},
      {"a lone surrogate is one character", "ab" + Emoji.left(1) + "c", 3, "ab" + Emoji.left(1)},
      {"width 0", team, 0, QString()},
      {"negative width", team, -1, QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QString text = c.Text;
    CutToWidth(text, c.Width);
    EXPECT_EQ(text, c.Cut);
  }
}

// A line edit kept within 20 characters, as a bound edit of a field with Width=20, driven with
// keys, the clipboard, an input method and code on the offscreen platform.
struct TEditCase {
  const char* Name;
  QString Before;  // the text set first (by the program, so without undo history)
  std::function<void(QLineEdit&)> Act;
  QString After;      // the text then
  int Cursor;         // and the cursor position, in code units
  bool Rejected;      // inputRejected was emitted
  QString AfterUndo;  // the text after Ctrl+Z
};

void PrintTo(const TEditCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class qelTextWidthEdit : public ::testing::TestWithParam<TEditCase> {};

void Commit(QLineEdit& AEdit, const QString& AText) {
  QInputMethodEvent event;
  event.setCommitString(AText);
  QApplication::sendEvent(&AEdit, &event);
}

TEST_P(qelTextWidthEdit, KeepsWholeCharactersWithinTheWidth) {
  const TEditCase& c = GetParam();
  QLineEdit edit;
  TqelTextWidthValidator* validator = TqelTextWidthValidator::Limit(edit, 20);
  EXPECT_EQ(edit.validator(), validator);
  EXPECT_EQ(validator->Width(), 20);
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  edit.setText(c.Before);
  QSignalSpy rejected(&edit, &QLineEdit::inputRejected);
  c.Act(edit);
  EXPECT_EQ(edit.text(), c.After);
  EXPECT_EQ(edit.text().toStdString(), c.After.toStdString());
  EXPECT_EQ(edit.cursorPosition(), c.Cursor);
  EXPECT_EQ(!rejected.isEmpty(), c.Rejected);
  EXPECT_FALSE(HasLoneSurrogate(edit.text()));
  EXPECT_LE(CharacterCount(edit.text()), 20);
  QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), c.AfterUndo);
}

const QString Team19 = "Team " + Emojis(14);  // 19 characters, 33 code units
const QString Team20 = "Team " + Emojis(15);  // 20 characters, 35 code units
const QString Letters18 = "Team abcdefghijklm";
const QString Letters19 = "Team abcdefghijklmn";

INSTANTIATE_TEST_SUITE_P(
    Cases, qelTextWidthEdit,
    ::testing::Values(
        // The row of the fault: 20 characters fit although they take 35 code units.
        TEditCase{"TwentyEmojiCharactersFitAndTheFirstLetterChanges", Team20,
                  [](QLineEdit& AEdit) {
                    QTest::keyClick(&AEdit, Qt::Key_Home);
                    QTest::keyClick(&AEdit, Qt::Key_Right, Qt::ShiftModifier);
                    TypeText(&AEdit, "B");
                  },
                  "Beam " + Emojis(15), 1, false, Team20},
        // The 20th character typed fits, the 21st is refused wherever the cursor stands; the
        // edit before stays undoable.
        TEditCase{"TypingBeyondTheLimitIsRefused", Team19,
                  [](QLineEdit& AEdit) {
                    QTest::keyClick(&AEdit, Qt::Key_End);
                    TypeText(&AEdit, Emoji);
                    TypeText(&AEdit, "x" + Emoji);
                    QTest::keyClick(&AEdit, Qt::Key_Home);
                    TypeText(&AEdit, "y");
                  },
                  Team20, 0, true, Team19},
        TEditCase{"TypingIntoAFullFieldReplacingASelectionFits", Team20,
                  [](QLineEdit& AEdit) {
                    QTest::keyClick(&AEdit, Qt::Key_End);
                    QTest::keyClick(&AEdit, Qt::Key_Left, Qt::ShiftModifier);
                    TypeText(&AEdit, "!");
                  },
                  "Team " + Emojis(14) + "!", 34, false, Team20},
        // Qt's limit in code units would have kept the first half of the emoji here.
        TEditCase{"PasteThatWouldSplitAPairAtTheLimitKeepsItWhole", Letters19,
                  [](QLineEdit& AEdit) {
                    QTest::keyClick(&AEdit, Qt::Key_End);
                    PasteText(AEdit, Emoji);
                  },
                  Letters19 + Emoji, 21, false, Letters19},
        // A paste that does not fit whole is refused whole, not cut unseen; the cursor and the
        // edit before stay.
        TEditCase{"PasteBeyondTheLimitIsRefusedWhole", Letters18,
                  [](QLineEdit& AEdit) {
                    QTest::keyClick(&AEdit, Qt::Key_End);
                    TypeText(&AEdit, "!");
                    QTest::keyClick(&AEdit, Qt::Key_Left);
                    PasteText(AEdit, Emojis(2));
                  },
                  Letters18 + "!", 18, true, Letters18},
        TEditCase{"PasteReplacingASelectionFits", Letters18,
                  [](QLineEdit& AEdit) {
                    AEdit.setSelection(5, 13);
                    PasteText(AEdit, Emojis(15));
                  },
                  Team20, 35, false, Letters18},
        TEditCase{"InputMethodCommitBeyondTheLimitIsRefused", Team19,
                  [](QLineEdit& AEdit) {
                    QTest::keyClick(&AEdit, Qt::Key_End);
                    Commit(AEdit, Emojis(2));
                    Commit(AEdit, Emoji);
                  },
                  Team20, 35, true, Team19},
        TEditCase{"InsertByTheProgramIsAnEditLikeAPaste", Letters19,
                  [](QLineEdit& AEdit) {
                    AEdit.insert(Emojis(2));
                    AEdit.insert(Emoji);
                  },
                  Letters19 + Emoji, 21, true, Letters19},
        // A text the program sets (a field's value shown) is cut after the width, never inside
        // a pair; Qt's setText leaves nothing to undo.
        TEditCase{"TextSetByTheProgramIsCutAfterTheWidth", Team20,
                  [](QLineEdit& AEdit) { AEdit.setText("Team " + Emojis(16)); }, Team20, 35, false,
                  Team20},
        TEditCase{"TextSetByTheProgramIsNeverCutInsideAPair", QString(),
                  [](QLineEdit& AEdit) { AEdit.setText(Letters19 + Emojis(2)); }, Letters19 + Emoji,
                  21, false, Letters19 + Emoji}),
    [](const ::testing::TestParamInfo<TEditCase>& AInfo) { return AInfo.param.Name; });

TEST(qelTextWidth, LimitCutsThePresentTextAndAppliesOnceWithAnotherWidth) {
  QLineEdit edit(Team20);
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  TqelTextWidthValidator* validator = TqelTextWidthValidator::Limit(edit, 20);
  EXPECT_EQ(edit.text(), Team20);
  EXPECT_EQ(edit.maxLength(), 32767);  // Qt's limit in code units is not used
  EXPECT_EQ(TqelTextWidthValidator::Limit(edit, 7), validator);
  EXPECT_EQ(validator->Width(), 7);
  EXPECT_EQ(edit.text(), "Team " + Emojis(2));
  EXPECT_EQ(edit.findChildren<TqelTextWidthValidator*>().size(), 1);
  // No undo brings back a text of the greater width.
  EXPECT_FALSE(edit.isUndoAvailable());
  TqelTextWidthValidator::Limit(edit, 20);
  edit.end(false);
  TypeText(&edit, Emojis(18));
  EXPECT_EQ(edit.text(), Team20);
  TqelTextWidthValidator::Limit(edit, 7);
  EXPECT_EQ(edit.text(), "Team " + Emojis(2));
  EXPECT_FALSE(edit.isUndoAvailable());
}

TEST(qelTextWidth, AValidatorTheEditHadStaysInForce) {
  QLineEdit edit;
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), &edit);
  edit.setValidator(digits);
  TqelTextWidthValidator::Limit(edit, 3);
  TypeText(&edit, "1a2");
  EXPECT_EQ(edit.text(), "12");
  TypeText(&edit, "34");
  EXPECT_EQ(edit.text(), "123");
  edit.setText("98765");
  EXPECT_EQ(edit.text(), "987");
}

}  // namespace
