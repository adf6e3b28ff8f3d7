// The controls both restriction dialogs share: the condition list with its
// value panels (header field and text, header field and length, size), and
// the two YES/NO answers. The field boxes are editable lists: whatever text
// they show is stored. showPanel() hides the value panels and shows the one
// of the selected kind (none for "All messages" or no selection). load()
// puts a stored restriction into the controls; apply() writes the controls
// into a restriction: by the selected kind COND and the values; "All
// messages" and no selection keep the values (and no selection the COND)
// that the restriction already holds; the answers as their first letter.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "cfgman/rules/restriction.h"

class QBoxLayout;

namespace cfgman {

struct RestrictionControls {
  QComboBox* cmbCondition = nullptr;
  QWidget* pnlContains = nullptr;
  QComboBox* cmbField = nullptr;
  QLineEdit* edtValue = nullptr;
  QWidget* pnlLonger = nullptr;
  QComboBox* cmbLengthField = nullptr;
  QLineEdit* edtLength = nullptr;
  QWidget* pnlSize = nullptr;
  QLineEdit* edtSize = nullptr;
  // The wizard's explanation of "All messages" (nullptr in the properties).
  QLabel* lblAll = nullptr;
  QComboBox* cmbAction1 = nullptr;
  QComboBox* cmbAction2 = nullptr;

  // Adds the condition list and its panels to `layout`.
  void buildCondition(QWidget* parent, QBoxLayout* layout, bool withAllText);
  // Adds the two answers with their labels to `layout`.
  void buildAnswers(QWidget* parent, QBoxLayout* layout, const QString& retrieveLabel,
                    const QString& removeLabel);

  RestrictionKind kind() const;
  void showPanel();
  void load(const Restriction& r);
  void apply(Restriction& r) const;
};

}  // namespace cfgman
