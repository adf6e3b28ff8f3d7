/*
 * Builds word-wrapped labels, their bold variant, and a panel named "panelTip". The panel shows a
 * bold "Quick Tip:" heading over one wrapped label per given line, in the order given.
 */
#include "cfgman/rules/tip_panel.h"

#include <QVBoxLayout>

namespace cfgman {

QLabel* wrappedLabel(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

QLabel* boldLabel(QWidget* parent, const QString& text) {
  QLabel* l = wrappedLabel(parent, text);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QWidget* tipPanel(QWidget* parent, const QStringList& lines) {
  auto* tip = new QWidget(parent);
  tip->setObjectName("panelTip");
  auto* l = new QVBoxLayout(tip);
  l->addWidget(boldLabel(tip, "Quick Tip:"));
  for (const QString& line : lines) l->addWidget(wrappedLabel(tip, line));
  return tip;
}

}  // namespace cfgman
