// A wizard page whose completeness, leaving and entering are answered by the
// wizard that owns it, through three optional hooks: `complete` (Next and
// Finish are enabled while it holds; no hook: always), `leave` (asked when
// Next or Finish is pressed; no hook: always allowed) and `enter` (run each
// time the page is shown). changed() makes the wizard ask `complete` again.
#pragma once

#include <QString>
#include <QStringList>
#include <QWizard>
#include <QWizardPage>
#include <functional>

namespace cfgman {

class WizardPage : public QWizardPage {
 public:
  std::function<bool()> complete;
  std::function<bool()> leave;
  std::function<void()> enter;

  bool isComplete() const override { return complete ? complete() : true; }
  bool validatePage() override { return leave ? leave() : true; }
  void initializePage() override {
    if (enter) enter();
  }
  void changed() { Q_EMIT completeChanged(); }

  // A page with `title` and a word-wrapped label for each of `texts`, laid
  // out top to bottom, set into `wizard` as page `id`.
  static WizardPage* make(QWizard* wizard, int id, const QString& title, const QStringList& texts);
};

}  // namespace cfgman
