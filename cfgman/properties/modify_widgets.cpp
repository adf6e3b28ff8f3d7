/*
 * Small builders that the properties dialog's tabs share: tabPage stacks wrapped explanatory
 * labels on a new page and adds it as a tab, and labelledEdit creates a named line edit whose form
 * label has it as buddy, through addLabelled.
 */
#include "cfgman/properties/modify_widgets.h"

#include <QLabel>
#include <QVBoxLayout>

#include "cfgman/rules/dialog_widgets.h"

namespace cfgman {

QWidget* tabPage(QTabWidget* tabs, const QString& title, const QStringList& texts) {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  for (const QString& t : texts) l->addWidget(wrappedLabel(page, t));
  tabs->addTab(page, title);
  return page;
}

void addLabelled(QFormLayout* form, const QString& label, QWidget* control) {
  auto* l = new QLabel(label, control->parentWidget());
  // The buddy lets the label's & mnemonic move focus to the control.
  l->setBuddy(control);
  form->addRow(l, control);
}

QLineEdit* labelledEdit(QWidget* parent, QFormLayout* form, const QString& label,
                        const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  addLabelled(form, label, e);
  return e;
}

}  // namespace cfgman
