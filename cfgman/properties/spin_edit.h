// TSpinEdit: a whole-number box with up and down arrows whose text is free
// while it is typed (it may hold a number outside the range, or no number
// at all); value() reads the text, giving the minimum for text that is not
// a number and clamping to the range; setValue() writes a clamped value.
// Leaving the box clamps its text to the range. changed() follows every
// change of the text.
#pragma once

#include <QAbstractSpinBox>

namespace cfgman {

class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
 public:
  TSpinEdit(int minValue, int maxValue, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  int value() const;
  void setValue(int value);

  void stepBy(int steps) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QValidator::State validate(QString& input, int& pos) const override;

 Q_SIGNALS:
  void changed();

 protected:
  StepEnabled stepEnabled() const override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int min_, max_;
};

}  // namespace cfgman
