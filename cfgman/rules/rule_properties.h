// TfrmRuleProp, "Restriction Properties": the name (at most 49 characters),
// "Criteria" with the condition list and its panels, "Action" with the two
// answers, OK (default) and Cancel. load() fills it from a stored
// restriction (an unknown COND leaves the condition list unselected);
// showing it shows the panel of the selected kind. apply() writes the
// controls over the stored restriction (see RestrictionControls::apply).
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "cfgman/rules/restriction_controls.h"

namespace cfgman {

class TfrmRuleProp : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRuleProp(QWidget* parent = nullptr);

  void load(const Restriction& r);
  void apply(Restriction& r) const;

  RestrictionControls controls;
  QLineEdit* edtName;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 public Q_SLOTS:
  void FormCreate();
  void FormShow();
  void cmbConditionChange();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace cfgman
