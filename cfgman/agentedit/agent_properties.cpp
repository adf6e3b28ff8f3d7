/*
 * Builds the "Agent Properties" dialog. sheet() makes each tab, entryList() and addButton() fill
 * it, and every click or menu item is handed to one AgentEntries object that holds the hidden
 * lists behind both views. That object is built only after both views exist, because it keeps
 * their pointers. Row changes in either view reach lstVTriggersChange or lstVActionsChange, which
 * keep the add captions in step; the destructor ends those calls before the views are deleted.
 */
#include "cfgman/agentedit/agent_properties.h"

#include "cfgman/agentedit/entry_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

namespace cfgman {
namespace {

// Gives the page its vertical layout before anything else. entryList() and addButton() add to
// holder->layout(), and addButton casts it to QVBoxLayout.
QWidget* sheet(QTabWidget* tabs, const QString& title, const QString& text) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  auto* heading = new QLabel(title, w);
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  l->addWidget(heading);
  auto* t = new QLabel(text, w);
  t->setWordWrap(true);
  l->addWidget(t);
  tabs->addTab(w, title);
  return w;
}

}  // namespace

TfrmAgentProperties::TfrmAgentProperties(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAgentProperties");
  setWindowTitle("Agent Properties");
  auto* layout = new QVBoxLayout(this);
  pageControl = new QTabWidget(this);
  layout->addWidget(pageControl, 1);

  QWidget* trig = sheet(pageControl, "Trigger",
                        "Please specify the conditions that must be present in an e-mail message for the actions "
                        "of this agent to occur.");
  // Only one row can be selected at a time, so editTrigger never meets several selected rows here.
  lstVTriggers = entryList(trig, "lstVTriggers", {"Field", "Condition", "Value"}, {120, 100, 115}, QAbstractItemView::SingleSelection);
  btnAdd = addButton(trig);
  popupTriggers = new QMenu(this);
  mnuTriggerAdd = popupTriggers->addAction("Add..");
  MenuItem2 = popupTriggers->addAction("Edit...");
  popupTriggers->addSeparator();
  MenuItem4 = popupTriggers->addAction("Delete");

  QWidget* act = sheet(pageControl, "Action",
                       "Actions take place after the trigger conditions are met.  If multiple actions are to "
                       "occur, you may enter more than one.  You may specify an unlimited number of actions to "
                       "occur.");
  // The third column has an empty title and width 0, but entryList still counts it at the header's
  // least section size when it sets the list's least width.
  lstVActions = entryList(act, "lstVActions", {"Action Description", "Parameter", ""}, {150, 185, 0}, QAbstractItemView::SingleSelection);
  btnActionAdd = addButton(act);
  popupActions = new QMenu(this);
  mnuActionAdd = popupActions->addAction("Add");
  mnuActionEdit = popupActions->addAction("Edit...");
  // The item is kept but hidden, so the actions menu shows only Add and Delete.
  mnuActionEdit->setVisible(false);
  popupActions->addSeparator();
  Remove1 = popupActions->addAction("Delete");

  auto* buttons = new QHBoxLayout;
  btnTest = new QPushButton("Test...", this);
  // Enter keeps reaching OK, the default button, even while Test has focus.
  btnTest->setAutoDefault(false);
  buttons->addWidget(btnTest);
  buttons->addStretch(1);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  entries_ = std::make_unique<AgentEntries>(lstVTriggers, lstVActions);

  connect(btnAdd, &QPushButton::clicked, this, &TfrmAgentProperties::btnAddClick);
  connect(mnuTriggerAdd, &QAction::triggered, this, &TfrmAgentProperties::btnAddClick);
  connect(MenuItem2, &QAction::triggered, this, &TfrmAgentProperties::MenuItem2Click);
  connect(MenuItem4, &QAction::triggered, this, &TfrmAgentProperties::MenuItem4Click);
  connect(btnActionAdd, &QPushButton::clicked, this, &TfrmAgentProperties::btnActionAddClick);
  connect(mnuActionAdd, &QAction::triggered, this, &TfrmAgentProperties::btnActionAddClick);
  connect(Remove1, &QAction::triggered, this, &TfrmAgentProperties::Remove1Click);
  // Context-menu positions arrive in viewport coordinates, so they are mapped from the viewport to
  // the screen before the menu pops up.
  connect(lstVTriggers, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popupTriggers->popup(lstVTriggers->viewport()->mapToGlobal(p)); });
  connect(lstVActions, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popupActions->popup(lstVActions->viewport()->mapToGlobal(p)); });
  // Each insert, removal or reset of rows calls back. After load() fills the triggers, the trigger
  // button and menu item read "&And"; deleting the last row brings back "&Add".
  onRowsChanged(lstVTriggers, this, [this] { lstVTriggersChange(); });
  onRowsChanged(lstVActions, this, [this] { lstVActionsChange(); });
  connect(btnTest, &QPushButton::clicked, this, &TfrmAgentProperties::btnTestClick);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmAgentProperties::~TfrmAgentProperties() {
  stopRowsChanged(lstVTriggers, this);
  stopRowsChanged(lstVActions, this);
}

// The add result is dropped; the captions follow the rows through the row-change calls, not
// through these returns.
void TfrmAgentProperties::btnAddClick() { entries_->addTrigger(this); }
void TfrmAgentProperties::MenuItem2Click() { entries_->editTrigger(this); }
void TfrmAgentProperties::MenuItem4Click() { entries_->removeSelectedTriggers(); }
void TfrmAgentProperties::btnActionAddClick() { entries_->addAction(this); }
void TfrmAgentProperties::Remove1Click() { entries_->removeSelectedActions(); }
// The test uses entries_->testContext as the caller set it, so the agent name and account come
// from there.
void TfrmAgentProperties::btnTestClick() { entries_->test(this); }

void TfrmAgentProperties::lstVTriggersChange() {
  AgentEntries::setAddCaption(lstVTriggers, btnAdd, mnuTriggerAdd);
}

void TfrmAgentProperties::lstVActionsChange() {
  AgentEntries::setAddCaption(lstVActions, btnActionAdd, mnuActionAdd);
}

}  // namespace cfgman
