/*
 * Implements a whole-number spin box whose only state is the text of its line edit: value() parses
 * and clamps that text on each call, while setValue and the arrows write the clamped number back
 * as text. changed fires on every text change, whether typed or set. Any text is accepted while
 * typing, and it is turned into a number in range when focus leaves.
 */
#include "cfgman/properties/spin_edit.h"

#include <QLineEdit>
#include <algorithm>

#include "platform/system/convert.h"

namespace cfgman {

TSpinEdit::TSpinEdit(int minValue, int maxValue, QWidget* parent)
    : QAbstractSpinBox(parent), min_(minValue), max_(maxValue) {
  connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::changed);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

// Wide enough for the largest value and one digit more, beside the arrows.
QSize TSpinEdit::sizeHint() const {
  QSize s = QAbstractSpinBox::sizeHint();
  const int digits = fontMetrics().horizontalAdvance(QString::number(max_) + "0");
  s.setWidth(std::max(s.width(), digits + 40));
  return s;
}

QSize TSpinEdit::minimumSizeHint() const { return sizeHint(); }

QString TSpinEdit::text() const { return lineEdit()->text(); }

void TSpinEdit::setText(const QString& text) { lineEdit()->setText(text); }

int TSpinEdit::value() const {
  int v = 0;
  // Unreadable text counts as the minimum; with the range 1..600, "abc" or "" gives 1, and "750"
  // gives 600.
  if (!sys::tryStrToInt(text().toStdString(), v)) return min_;
  return std::clamp(v, min_, max_);
}

void TSpinEdit::setValue(int value) { setText(QString::number(std::clamp(value, min_, max_))); }

void TSpinEdit::stepBy(int steps) { setValue(value() + steps); }

// Any text may stand in the box while it is typed.
QValidator::State TSpinEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  StepEnabled e = StepNone;
  // Worked out from the text each time, so each arrow is disabled at its end of the range.
  if (value() < max_) e |= StepUpEnabled;
  if (value() > min_) e |= StepDownEnabled;
  return e;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  setValue(value());
}

}  // namespace cfgman
