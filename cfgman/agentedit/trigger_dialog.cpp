/*
 * Builds the trigger dialog, where a field, a condition and a value are picked and the sentence
 * they form is shown live under Current Trigger. loadTrigger fills the three controls from a
 * stored trigger, and trigger() reads them back as a store::Trigger. Every change of a control,
 * and showing the dialog, rebuilds the sentence through rebuildSentence. The field and condition
 * boxes offer fixed lists; a stored text matching no entry leaves its box with no current entry.
 */
#include "cfgman/agentedit/trigger_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "cfgman/status/ok_cancel.h"

namespace cfgman {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The entry of box matching text without regard to case, or none (-1).
void selectIgnoringCase(QComboBox* box, const QString& text) {
  // Entries are compared in list order, so the first case-insensitive match wins; a stored
  // "subject", for example, selects the "Subject" entry.
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
      box->setCurrentIndex(i);
      return;
    }
  // A text with no match clears the selection instead of keeping whatever an earlier load or the
  // user had chosen.
  box->setCurrentIndex(-1);
}

}  // namespace

const QStringList& TfrmTrigger::fields() {
  // Function-local static, built once on first use and then shared by every dialog.
  static const QStringList f{"Subject", "From", "To", "Cc", "Reply To", "<Any Header>", "<Body>"};
  return f;
}

const QStringList& TfrmTrigger::conditions() {
  static const QStringList c{"contains", "doesn't contain", "begins with", ""};
  return c;
}

QString TfrmTrigger::sentence(const QString& field, const QString& condition, const QString& value) {
  // Parts are joined with single spaces and no closing punctuation: Subject, contains and invoice
  // give "If the Subject contains invoice".
  return "If the " + field + " " + condition + " " + value;
}

TfrmTrigger::TfrmTrigger(QWidget* parent) : QDialog(parent) {
  setObjectName("frmTrigger");
  setWindowTitle("Trigger Settings");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  top->addWidget(picture, 0, Qt::AlignTop);
  auto* intro = new QLabel(
      "The trigger condition defines what kind of messages will be affected by the agent.  Form a sentence "
      "specifying what messages will be selected.",
      this);
  intro->setWordWrap(true);
  top->addWidget(intro, 1);
  layout->addLayout(top);

  auto* grid = new QGridLayout;
  cmbHeader = new QComboBox(this);
  cmbHeader->setObjectName("cmbHeader");
  cmbHeader->addItems(fields());
  cmbCondition = new QComboBox(this);
  cmbCondition->setObjectName("cmbCondition");
  cmbCondition->addItems(conditions());
  memoValue = new QLineEdit(this);
  memoValue->setObjectName("memoValue");
  auto* ifThe = new QLabel("If the:", this);
  ifThe->setBuddy(cmbHeader);
  auto* valueLabel = new QLabel("Value:", this);
  valueLabel->setBuddy(memoValue);
  grid->addWidget(ifThe, 0, 0);
  grid->addWidget(cmbHeader, 0, 1);
  grid->addWidget(cmbCondition, 0, 2);
  grid->addWidget(valueLabel, 1, 0);
  grid->addWidget(memoValue, 1, 1, 1, 2);
  layout->addLayout(grid);

  auto* current = new QGroupBox("Current Trigger:", this);
  auto* cl = new QVBoxLayout(current);
  lblSentence = new QLabel(current);
  lblSentence->setObjectName("lblSentence");
  lblSentence->setWordWrap(true);
  cl->addWidget(lblSentence);
  layout->addWidget(current);

  const OkCancel buttons = addOkCancel(this, layout);
  btnOK = buttons.ok;
  btnCancel = buttons.cancel;

  // The defaults are set before the signals are connected, so the change slots do not run here;
  // the first sentence is built by the explicit call below.
  cmbHeader->setCurrentText("Subject");
  cmbCondition->setCurrentText("contains");
  rebuildSentence();

  connect(cmbHeader, &QComboBox::currentIndexChanged, this, &TfrmTrigger::cmbHeaderChange);
  connect(cmbCondition, &QComboBox::currentIndexChanged, this, &TfrmTrigger::cmbConditionChange);
  connect(memoValue, &QLineEdit::textChanged, this, &TfrmTrigger::memoValueChange);
}

void TfrmTrigger::loadTrigger(const store::Trigger& t) {
  // Changing a box's index rebuilds the sentence through its signal, but a box already on the
  // matching entry and an unchanged value emit nothing, so the final call is still needed.
  selectIgnoringCase(cmbHeader, q(t.field));
  selectIgnoringCase(cmbCondition, q(t.condition));
  memoValue->setText(q(t.value));
  rebuildSentence();
}

store::Trigger TfrmTrigger::trigger() const {
  // Reads the texts shown rather than indices, so what the user sees is what is stored.
  return store::Trigger{cmbHeader->currentText().toStdString(), cmbCondition->currentText().toStdString(),
                        memoValue->text().toStdString()};
}

void TfrmTrigger::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only shows the program asks for rebuild the sentence; spontaneous show events from the window
  // system, such as restoring a minimised window, leave it as it is.
  if (!event->spontaneous()) FormShow();
}

void TfrmTrigger::FormShow() { rebuildSentence(); }
void TfrmTrigger::cmbHeaderChange() { rebuildSentence(); }
void TfrmTrigger::cmbConditionChange() { rebuildSentence(); }
void TfrmTrigger::memoValueChange() { rebuildSentence(); }

void TfrmTrigger::rebuildSentence() {
  lblSentence->setText(sentence(cmbHeader->currentText(), cmbCondition->currentText(), memoValue->text()));
}

}  // namespace cfgman
