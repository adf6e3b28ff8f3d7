// TfrmRuleWiz, "Restriction Wizard" (no close box): page 1 the condition
// (starts at "If header field contains" with the field "From"), page 2 the
// two answers (both "YES"), page 3 the name (at most 49 characters; Finish
// only while it is not empty). Finish closes with the OK result, Cancel with
// the Cancel result. restriction() is what the operator chose, without keys.
#pragma once

#include <QLineEdit>
#include <QWizard>

#include "cfgman/rules/restriction_controls.h"

namespace cfgman {

class TfrmRuleWiz : public QWizard {
  Q_OBJECT
 public:
  explicit TfrmRuleWiz(QWidget* parent = nullptr);

  enum PageId { PageCondition, PageAction, PageName };

  Restriction restriction() const;

  RestrictionControls controls;
  QLineEdit* edtName;

 public Q_SLOTS:
  void FormCreate();
  void cmbConditionChange();
  bool EPWizardPage3DoneQuery() const;
  void edtNameChange();
  void EPWizard1FinishClick();
};

}  // namespace cfgman
