/*
 * Builds a titled page of word-wrapped labels stacked top to bottom and hands it to the wizard,
 * which owns it from then on, under the given id.
 */
#include "cfgman/status/wizard_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cfgman {

WizardPage* WizardPage::make(QWizard* wizard, int id, const QString& title, const QStringList& texts) {
  auto* p = new WizardPage;
  p->setTitle(title);
  auto* layout = new QVBoxLayout(p);
  for (const QString& t : texts) {
    auto* l = new QLabel(t, p);
    l->setWordWrap(true);
    layout->addWidget(l);
  }
  wizard->setPage(id, p);
  return p;
}

}  // namespace cfgman
