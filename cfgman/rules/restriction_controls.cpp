/*
 * Builds and drives the controls that the restriction wizard and the properties dialog share.
 * buildCondition makes the condition list and one value panel per kind, each with a form of
 * labelled boxes. The list's entry order matches the RestrictionKind values, so kind() can use the
 * index directly. buildAnswers adds the two YES/NO lists. load and apply translate between these
 * controls and a Restriction through the conversions of restriction.h.
 */
#include "cfgman/rules/restriction_controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace cfgman {
namespace {

QLabel* note(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& text, int maxLength) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setMaxLength(maxLength);
  return e;
}

// A value panel: its explanation, then label + box rows.
QWidget* panel(QWidget* parent, const char* name, const QString& text) {
  // The panel's layout holds the note at index 0 and the form at index 1; addRow finds the form by
  // that position.
  auto* p = new QWidget(parent);
  p->setObjectName(name);
  auto* l = new QVBoxLayout(p);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(note(p, text));
  l->addLayout(new QFormLayout);
  return p;
}

void addRow(QWidget* p, const QString& label, QWidget* box, const QString& suffix = {}) {
  // Assumes p was made by panel(); a widget whose layout has no form layout at index 1 does not
  // fit this cast.
  auto* form = static_cast<QFormLayout*>(p->layout()->itemAt(1)->layout());
  if (suffix.isEmpty()) {
    form->addRow(label, box);
    return;
  }
  auto* row = new QHBoxLayout;
  row->addWidget(box);
  row->addWidget(new QLabel(suffix, p));
  form->addRow(label, row);
}

QComboBox* fieldBox(QWidget* parent, const char* name, const QStringList& offered,
                    const QString& start) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  // NoInsert keeps typed text out of the offered entries. With no entry current, the edit shows
  // start, a prompt that is not itself an entry; apply stores that prompt as is if it is left
  // untouched.
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->addItems(offered);
  c->setCurrentIndex(-1);
  c->setEditText(start);
  return c;
}

QComboBox* answerBox(QWidget* parent, QBoxLayout* layout, const char* name, const QString& label) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems({"YES", "NO"});
  auto* l = new QLabel(label, parent);
  l->setBuddy(c);
  layout->addWidget(l);
  layout->addWidget(c);
  return c;
}

}  // namespace

void RestrictionControls::buildCondition(QWidget* parent, QBoxLayout* layout, bool withAllText) {
  cmbCondition = new QComboBox(parent);
  cmbCondition->setObjectName("cmbCondition");
  // The entry order must stay 0 contains, 1 longer, 2 size, 3 all, matching RestrictionKind.
  cmbCondition->addItems({"If header field contains", "If header field is longer than ",
                          "If size is greater than", "All messages"});
  layout->addWidget(cmbCondition);

  pnlContains = panel(
      parent, "pnlContains",
      "This option is useful if you want to deal with message from a certain person or with a "
      "certain subject.");
  cmbField = fieldBox(pnlContains, "cmbField",
                      {"From", "To", "ReplyTo", "CC", "Subject", "(Any field)"}, "Select a Field");
  addRow(pnlContains, "Field:", cmbField);
  edtValue = lineEdit(pnlContains, "edtValue", "", 100);
  addRow(pnlContains, "Value:", edtValue);

  pnlLonger =
      panel(parent, "pnlLonger", "This option is useful if you want to deal with solicitations.");
  cmbLengthField = fieldBox(pnlLonger, "cmbLengthField",
                            {"To:", "From:", "ReplyTo:", "CC:", "Subject:", "(the entire header)"},
                            "Select a field:");
  addRow(pnlLonger, "Field:", cmbLengthField);
  edtLength = lineEdit(pnlLonger, "edtLength", "100", 100);
  addRow(pnlLonger, "Has more than...", edtLength, "Characters");

  // The stored size gets "000" appended: the box leaves room for it.
  pnlSize = panel(parent, "pnlSize",
                  "This option is useful if you want to deal with messages with attachments.");
  // 97 typed characters plus the three appended ones give a stored text of at most 100 characters.
  edtSize = lineEdit(pnlSize, "edtSize", "100", 97);
  addRow(pnlSize, "Is greater than:", edtSize, "Kb");

  for (QWidget* w : {pnlContains, pnlLonger, pnlSize}) layout->addWidget(w);
  if (withAllText) {
    lblAll = note(
        parent, "This option is useful if you want to deal with all messages in a given mailbox.");
    layout->addWidget(lblAll);
  }
  // Index -1 leaves the condition unselected, so showPanel hides every panel.
  cmbCondition->setCurrentIndex(-1);
  showPanel();
}

void RestrictionControls::buildAnswers(QWidget* parent, QBoxLayout* layout,
                                       const QString& retrieveLabel, const QString& removeLabel) {
  cmbAction1 = answerBox(parent, layout, "cmbAction1", retrieveLabel);
  cmbAction2 = answerBox(parent, layout, "cmbAction2", removeLabel);
}

RestrictionKind RestrictionControls::kind() const {
  const int i = cmbCondition->currentIndex();
  // Index -1 (no selection) maps to KindNone, as does any index outside 0 to 3.
  return i >= KindContains && i <= KindAll ? static_cast<RestrictionKind>(i) : KindNone;
}

void RestrictionControls::showPanel() {
  const RestrictionKind k = kind();
  pnlContains->setVisible(k == KindContains);
  pnlLonger->setVisible(k == KindLonger);
  pnlSize->setVisible(k == KindSize);
  if (lblAll) lblAll->setVisible(k == KindAll);
}

void RestrictionControls::load(const Restriction& r) {
  const RestrictionKind k = kindOfCond(r.cond);
  const QString v1 = QString::fromStdString(r.condVal1);
  const QString v2 = QString::fromStdString(r.condVal2);
  // Only the boxes of the stored kind are filled; the others keep what they held. For a size, a
  // condVal2 of "250000" shows as "250".
  if (k == KindContains) {
    cmbField->setEditText(v1);
    edtValue->setText(v2);
  } else if (k == KindLonger) {
    cmbLengthField->setEditText(v1);
    edtLength->setText(v2);
  } else if (k == KindSize) {
    edtSize->setText(sizeFromStored(r.condVal2));
  }
  // KindNone is -1, which clears the selection for an unknown or empty COND.
  cmbCondition->setCurrentIndex(k);
  // Any stored answer other than exactly "Y" selects NO.
  cmbAction1->setCurrentText(answerText(r.act1));
  cmbAction2->setCurrentText(answerText(r.act2));
}

void RestrictionControls::apply(Restriction& r) const {
  const RestrictionKind k = kind();
  // With no selection the stored COND is kept. With "All messages", COND becomes "A" but both
  // values stay as they were.
  if (k != KindNone) r.cond = condOfKind(k);
  if (k == KindContains) {
    r.condVal1 = cmbField->currentText().toStdString();
    r.condVal2 = edtValue->text().toStdString();
  } else if (k == KindLonger) {
    r.condVal1 = cmbLengthField->currentText().toStdString();
    r.condVal2 = edtLength->text().toStdString();
  } else if (k == KindSize) {
    // A size keeps no field, so condVal1 is emptied; an edtSize of "250" is stored as "250000".
    r.condVal1.clear();
    r.condVal2 = sizeToStored(edtSize->text());
  }
  r.act1 = answerLetter(cmbAction1->currentText());
  r.act2 = answerLetter(cmbAction2->currentText());
}

}  // namespace cfgman
