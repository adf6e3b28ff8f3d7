/*
 * Builds the dialog where the user picks one agent action from the catalogue list and fills in its
 * parameter. Each action kind has a titled group box on the right. frames_ maps titles to boxes,
 * and each selection change hides every box and shows the one frameForCaption names. OK reads the
 * parameter from that kind's field into chosen_ and accepts; with nothing selected it rejects and
 * clears the choice. The ".." buttons fill their field from a file picker. Create New calls
 * onCreateNew, which the caller sets, along with templatesPath, before running the dialog.
 */
#include "cfgman/agentedit/action_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "cfgman/agentedit/action_catalogue.h"
#include "cfgman/agentedit/file_picker.h"

namespace cfgman {
namespace {

// Adds a titled box with wrapped explanatory text to holder. The box's own QVBoxLayout is where
// its fields are added afterwards.
QGroupBox* frame(QWidget* parent, QVBoxLayout* holder, const QString& title, const QString& text) {
  auto* g = new QGroupBox(title, parent);
  auto* l = new QVBoxLayout(g);
  auto* t = new QLabel(text, g);
  t->setWordWrap(true);
  l->addWidget(t);
  holder->addWidget(g);
  return g;
}

QLineEdit* field(QGroupBox* g, const char* name) {
  auto* e = new QLineEdit(g);
  e->setObjectName(name);
  g->layout()->addWidget(e);
  return e;
}

// A field with its ".." picker button beside it.
QLineEdit* pathField(QGroupBox* g, const char* name, QPushButton*& button, const char* buttonName) {
  // The edit takes all spare width (stretch 1) and the button keeps its fixed size.
  auto* row = new QHBoxLayout;
  auto* e = new QLineEdit(g);
  e->setObjectName(name);
  button = new QPushButton("..", g);
  button->setObjectName(buttonName);
  // A small button, as wide as a field's row needs no more.
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(" .. ") + 16);
  row->addWidget(e, 1);
  row->addWidget(button);
  // frame() gave every box a QVBoxLayout, which this cast relies on to add the row.
  static_cast<QVBoxLayout*>(g->layout())->addLayout(row);
  return e;
}

}  // namespace

TfrmAction::TfrmAction(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAction");
  setWindowTitle("Action");
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  layout->addLayout(body, 1);

  lstVActions = new QTreeWidget(this);
  lstVActions->setObjectName("lstVActions");
  lstVActions->setHeaderLabels({"Actions"});
  // A flat one-column list, with no expand decorations and no in-place editing.
  lstVActions->setRootIsDecorated(false);
  lstVActions->setSelectionMode(QAbstractItemView::SingleSelection);
  lstVActions->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Wide enough for the longest action's caption.
  int longest = 0;
  for (const CatalogueEntry& e : actionCatalogue())
    longest = std::max(longest, lstVActions->fontMetrics().horizontalAdvance(e.caption));
  // Text width plus room for the frame and a 24-pixel margin.
  lstVActions->setMinimumWidth(longest + 3 * lstVActions->frameWidth() + 24);
  body->addWidget(lstVActions);

  auto* side = new QWidget(this);
  auto* holder = new QVBoxLayout(side);
  // No margins, so the top box lines up with the list.
  holder->setContentsMargins(0, 0, 0, 0);
  // The dialog opens wide enough for any frame, so choosing an action does
  // not squeeze its text and fields.
  side->setMinimumWidth(side->fontMetrics().averageCharWidth() * 40);
  body->addWidget(side, 1);

  grpReply = frame(side, holder, "Reply with:",
                   "Please specify the path of a .EML message to send.  Any merge codes in the message will be "
                   "observed.");
  edtReplyPath = pathField(grpReply, "edtReplyPath", Button6, "Button6");
  Button9 = new QPushButton("&Create New", grpReply);
  Button9->setObjectName("Button9");
  grpReply->layout()->addWidget(Button9);

  grpDelay = frame(side, holder, "Delay the Agent",
                   "This action will pause the execution of an action list within an agent.");
  {
    auto* row = new QHBoxLayout;
    spnDelay = new QSpinBox(grpDelay);
    spnDelay->setObjectName("spnDelay");
    // The spin box sets no bounds of its own beyond int; the delay starts at 1 second.
    spnDelay->setRange(INT_MIN, INT_MAX);
    spnDelay->setValue(1);
    row->addWidget(new QLabel("Delay for", grpDelay));
    row->addWidget(spnDelay);
    row->addWidget(new QLabel("Seconds", grpDelay));
    row->addStretch(1);
    static_cast<QVBoxLayout*>(grpDelay->layout())->addLayout(row);
  }

  grpForward = frame(side, holder, "Forward To:",
                     "Please enter the e-mail address to forward a copy of the message to.");
  edtForward = field(grpForward, "edtForward");

  grpLaunch = frame(side, holder, "Launch Program", "Please enter the command line to run");
  edtCommand = pathField(grpLaunch, "edtCommand", Button4, "Button4");
  chkMinimized = new QCheckBox("Run &Minimized", grpLaunch);
  grpLaunch->layout()->addWidget(chkMinimized);

  grpSound = frame(side, holder, "Play Sound", "Please select the .WAV file to play");
  edtSoundPath = pathField(grpSound, "edtSoundPath", Button1, "Button1");
  {
    auto* row = new QHBoxLayout;
    chkLoop = new QCheckBox("Loop", grpSound);
    // Enabled only while Loop is checked; chkLoopClick keeps the two in step.
    spnLoopCount = new QSpinBox(grpSound);
    spnLoopCount->setObjectName("spnLoopCount");
    row->addWidget(chkLoop);
    row->addWidget(spnLoopCount);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(grpSound->layout())->addLayout(row);
  }

  grpRedirect = frame(side, holder, "Redirect To:",
                      "Please enter the e-mail address to redirect the message to.  After being re-directed the "
                      "message will be deleted and the original user will not receive it.");
  edtRedirect = field(grpRedirect, "edtRedirect");

  grpScript = frame(side, holder, "Run Basic Script", "Please select the script file to run.");
  edtScriptPath = pathField(grpScript, "edtScriptPath", Button7, "Button7");
  // The stretch keeps the shown box at the top of the side panel.
  holder->addStretch(1);

  // Keyed by title, which is what frameForCaption returns and what Button3Click compares, so each
  // title must be distinct.
  for (QGroupBox* g : {grpReply, grpDelay, grpForward, grpLaunch, grpSound, grpRedirect, grpScript})
    frames_[g->title()] = g;

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Button3 = new QPushButton("OK", this);
  Button3->setObjectName("Button3");
  Button3->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  buttons->addWidget(Button3);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(lstVActions, &QTreeWidget::itemSelectionChanged, this, &TfrmAction::lstVActionsChange);
  connect(Button3, &QPushButton::clicked, this, &TfrmAction::Button3Click);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button6, &QPushButton::clicked, this, &TfrmAction::Button6Click);
  connect(Button4, &QPushButton::clicked, this, &TfrmAction::Button4Click);
  connect(Button1, &QPushButton::clicked, this, &TfrmAction::Button1Click);
  connect(Button7, &QPushButton::clicked, this, &TfrmAction::Button7Click);
  connect(Button9, &QPushButton::clicked, this, &TfrmAction::Button9Click);
  connect(chkLoop, &QCheckBox::toggled, this, &TfrmAction::chkLoopClick);

  // Runs after the connections, so the list is filled and every box starts hidden.
  FormCreate();
}

// Refills the list from the catalogue in its order and leaves no row selected or current. It then
// syncs the loop count's enabled state and hides every box. It clears the list first, so it can
// run again on a filled list.
void TfrmAction::FormCreate() {
  lstVActions->clear();
  for (const CatalogueEntry& e : actionCatalogue()) new QTreeWidgetItem(lstVActions, {e.caption});
  lstVActions->clearSelection();
  // Clears the current row as well, with NoUpdate so the already cleared selection is left
  // untouched.
  lstVActions->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
  chkLoopClick();
  lstVActionsChange();
}

// With single selection the first selected item is the only one; the result is an empty string
// when nothing is selected.
QString TfrmAction::selectedCaption() const {
  const QList<QTreeWidgetItem*> sel = lstVActions->selectedItems();
  return sel.isEmpty() ? QString() : sel.first()->text(0);
}

// Selects the first top-level row whose text matches exactly; an unknown caption changes nothing.
// The selection change then shows that action's box through lstVActionsChange.
void TfrmAction::selectCaption(const QString& caption) {
  for (int i = 0; i < lstVActions->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = lstVActions->topLevelItem(i);
    if (it->text(0) == caption) {
      lstVActions->setCurrentItem(it);
      it->setSelected(true);
      return;
    }
  }
}

// Returns the first box that is not hidden, in frames_'s iteration order, or nullptr when none is
// shown.
QGroupBox* TfrmAction::visibleFrame() const {
  for (const auto& [title, g] : frames_)
    if (!g->isHidden()) return g;
  return nullptr;
}

// Hides every box first, so at most one is visible. A caption whose title is not in frames_ leaves
// all of them hidden.
void TfrmAction::lstVActionsChange() {
  for (const auto& [title, g] : frames_) g->hide();
  const QString caption = selectedCaption();
  if (caption.isEmpty()) return;
  const auto it = frames_.find(frameForCaption(caption));
  if (it != frames_.end()) it->second->show();
}

void TfrmAction::chkLoopClick() { spnLoopCount->setEnabled(chkLoop->isChecked()); }

// The caption is the chosen action. param comes from the field of the kind whose box the caption
// maps to, and stays empty for kinds with no such box. param2 is always empty here.
void TfrmAction::Button3Click() {
  const QString caption = selectedCaption();
  if (caption.isEmpty()) {
    // Nothing chosen: there is no action to return.
    chosen_.reset();
    reject();
    return;
  }
  ChosenAction a{caption, QString(), QString()};
  const QString frameTitle = frameForCaption(caption);
  if (frameTitle == grpReply->title()) a.param = edtReplyPath->text();
  else if (frameTitle == grpForward->title()) a.param = edtForward->text();
  else if (frameTitle == grpRedirect->title()) a.param = edtRedirect->text();
  else if (frameTitle == grpLaunch->title()) a.param = edtCommand->text();
  else if (frameTitle == grpSound->title()) a.param = edtSoundPath->text();
  else if (frameTitle == grpScript->title()) a.param = edtScriptPath->text();
  else if (frameTitle == grpDelay->title()) {
    bool ok = false;
    // cleanText drops any prefix or suffix. Text that does not parse as an int gives "0"; a value
    // of 5 gives "5".
    const int seconds = spnDelay->cleanText().trimmed().toInt(&ok);
    a.param = QString::number(ok ? seconds : 0);
  }
  // chosen_ is set only on OK with a selection, so callers must check it before use.
  chosen_ = a;
  accept();
}

// Writes the picked path into target only when the picker returns one; cancelling leaves the field
// unchanged.
void TfrmAction::pick(QLineEdit* target, const QString& filter, const QString& ext, const QString& name,
                      const QString& folder) {
  const std::optional<QString> path = pickFile(this, FilePickRequest{filter, ext, name, folder});
  if (path) target->setText(*path);
}

void TfrmAction::Button6Click() {
  // Only the reply picker starts in templatesPath; the others pass an empty folder.
  pick(edtReplyPath, "E-Mail Messages|*.eml|All Files|*.*", "EML", "*.eml", templatesPath);
}

void TfrmAction::Button4Click() {
  pick(edtCommand, "Application files|*.exe|All Files|*.*", "exe", "*.exe", QString());
}

void TfrmAction::Button1Click() { pick(edtSoundPath, "WAV Files|*.wav|All Files|*.*", "wav", "*.wav", QString()); }

void TfrmAction::Button7Click() {
  pick(edtScriptPath, "karvixBasic Scripts|*.bas|All Files|*.*", "bas", "*.bas", QString());
}

void TfrmAction::Button9Click() {
  // Does nothing unless the caller has set onCreateNew.
  if (onCreateNew) onCreateNew();
}

}  // namespace cfgman
