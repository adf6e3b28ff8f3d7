/*
 * Builds the four-page agent wizard: introduction, triggers, actions and name. Each list page is
 * complete only with at least one row, and the name page only with a non-empty name; the add
 * handlers and the name field make a page ask again after a change. All list work goes to one
 * AgentEntries object, built after both views exist. Finish passes through accept(), which stays
 * open on a name containing ?, / or \.
 */
#include "cfgman/agentedit/new_agent_wizard.h"

#include "cfgman/agentedit/agent_test_window.h"
#include "cfgman/agentedit/entry_list.h"
#include "cfgman/status/wizard_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

namespace cfgman {
namespace {

using Page = WizardPage;

// A page whose completeness is answered by the wizard; Next asks it again
// before moving on.
Page* makePage(QWizard* w, int id, const QString& title, const QStringList& texts) {
  Page* p = WizardPage::make(w, id, title, texts);
  p->leave = [p] { return p->isComplete(); };
  return p;
}

}  // namespace

TfrmNewAgent::TfrmNewAgent(QWidget* parent) : QWizard(parent) {
  setObjectName("frmNewAgent");
  setWindowTitle("Agent Wizard");
  setOptions(QWizard::NoBackButtonOnStartPage);
  setButtonText(QWizard::BackButton, "< &Back");
  setButtonText(QWizard::NextButton, "Next >");
  setButtonText(QWizard::FinishButton, "&Finish");
  setButtonText(QWizard::CancelButton, "Cancel");
  // Test is the wizard's first custom button; its clicks arrive through customButtonClicked.
  setOption(QWizard::HaveCustomButton1);
  setButtonText(QWizard::CustomButton1, "Test...");
  btnTest = button(QWizard::CustomButton1);
  btnTest->setObjectName("btnTest");

  makePage(this, PageIntro, "New Agent Wizard",
           {"An agent is a set of triggers and actions.  The triggers describe the messages the agent acts on; "
            "the actions say what it does with each of them.",
            "Tip: an agent does nothing until it is attached to one or more accounts.",
            "Tip: an agent only sees the messages that the account's restrictions let through."});

  Page* p2 = makePage(this, PageTrigger, "Trigger",
                      {"Please specify the conditions that must be present in an e-mail message for the actions "
                       "of this agent to occur.",
                       "Tip: every trigger of an agent must hold for its actions to occur.  For alternatives, "
                       "create a separate agent for each."});
  // Extended selection lets Delete take several rows at once; editTrigger then meets several rows
  // and answers with a message.
  lstVTriggers = entryList(p2, "lstVTriggers", {"Field", "Condition", "Value"}, {120, 95, 80}, QAbstractItemView::ExtendedSelection);
  btnAddTrigger = addButton(p2);
  popupTriggers = new QMenu(this);
  mnuAddTrigger = popupTriggers->addAction("Add...");
  Edit1 = popupTriggers->addAction("Edit...");
  popupTriggers->addSeparator();
  Remove1 = popupTriggers->addAction("Delete");
  // The page is complete while the trigger list holds a row; mnuAddTriggerClick makes it ask again
  // after each add.
  p2->complete = [this] { return EPWizardPage2DoneQuery(); };

  Page* p3 = makePage(this, PageAction, "Action",
                      {"An action takes place after the trigger condition is met.  If multiple actions are to "
                       "occur, you may enter more than one."});
  lstVActions = entryList(p3, "lstVActions", {"Action Description", "Parameter"}, {200, 95}, QAbstractItemView::ExtendedSelection);
  btnAddAction = addButton(p3);
  popupActions = new QMenu(this);
  mnuAddAction = popupActions->addAction("Add...");
  MenuItem2 = popupActions->addAction("Edit...");
  popupActions->addSeparator();
  MenuItem4 = popupActions->addAction("Delete");
  p3->complete = [this] { return EPWizardPage3DoneQuery(); };

  Page* p4 = makePage(this, PageName, "Agent Name",
                      {"Please enter a descriptive name for the new agent, for example \"Reply to price "
                       "requests\"."});
  edtAgentName = new QLineEdit(p4);
  edtAgentName->setObjectName("edtAgentName");
  // kMaxNameLength caps the typed name; nameAllowed runs only at Finish.
  edtAgentName->setMaxLength(kMaxNameLength);
  auto* nameLabel = new QLabel("&Name", p4);
  // The buddy lets Alt+N move focus to the name field.
  nameLabel->setBuddy(edtAgentName);
  p4->layout()->addWidget(nameLabel);
  p4->layout()->addWidget(edtAgentName);
  p4->layout()->addWidget(new QLabel("This name is used for your reference.", p4));
  p4->complete = [this] { return EPWizardPage4DoneQuery(); };

  entries_ = std::make_unique<AgentEntries>(lstVTriggers, lstVActions);

  connect(btnAddTrigger, &QPushButton::clicked, this, &TfrmNewAgent::mnuAddTriggerClick);
  connect(mnuAddTrigger, &QAction::triggered, this, &TfrmNewAgent::mnuAddTriggerClick);
  connect(Edit1, &QAction::triggered, this, &TfrmNewAgent::Edit1Click);
  connect(lstVTriggers, &QTreeWidget::itemDoubleClicked, this, &TfrmNewAgent::Edit1Click);
  connect(Remove1, &QAction::triggered, this, &TfrmNewAgent::Remove1Click);
  connect(btnAddAction, &QPushButton::clicked, this, &TfrmNewAgent::mnuAddActionClick);
  connect(mnuAddAction, &QAction::triggered, this, &TfrmNewAgent::mnuAddActionClick);
  connect(MenuItem2, &QAction::triggered, this, &TfrmNewAgent::MenuItem2Click);
  connect(MenuItem4, &QAction::triggered, this, &TfrmNewAgent::MenuItem4Click);
  connect(lstVTriggers, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popupTriggers->popup(lstVTriggers->viewport()->mapToGlobal(p)); });
  connect(lstVActions, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popupActions->popup(lstVActions->viewport()->mapToGlobal(p)); });
  onRowsChanged(lstVTriggers, this, [this] { lstVTriggersChange(); });
  onRowsChanged(lstVActions, this, [this] { lstVActionsChange(); });
  connect(edtAgentName, &QLineEdit::textChanged, this, &TfrmNewAgent::edtAgentNameChange);
  // The id is checked because customButtonClicked reports every custom button.
  connect(this, &QWizard::customButtonClicked, this, [this](int which) {
    if (which == QWizard::CustomButton1) btnTestClick();
  });
  // Test is shown on every page but the introduction.
  connect(this, &QWizard::currentIdChanged, this, [this](int id) { btnTest->setVisible(id != PageIntro); });
  btnTest->setVisible(false);
}

TfrmNewAgent::~TfrmNewAgent() {
  stopRowsChanged(lstVTriggers, this);
  stopRowsChanged(lstVActions, this);
}

// Refuses any name containing '?', '/' or '\': "Price/Quote" is refused and "Price quote" passes.
// The empty name passes this check; the name page's completeness stops it.
bool TfrmNewAgent::nameAllowed(const QString& name) {
  return !name.contains('?') && !name.contains('/') && !name.contains('\\');
}

void TfrmNewAgent::reask(int pageId) {
  // Only pages made as WizardPage are told about the change; a page of another type is left alone.
  if (auto* p = dynamic_cast<Page*>(page(pageId))) p->changed();
}

void TfrmNewAgent::mnuAddTriggerClick() {
  // The add result is ignored, so the page asks again even when the dialog added nothing.
  entries_->addTrigger(this);
  reask(PageTrigger);
}

void TfrmNewAgent::Edit1Click() { entries_->editTrigger(this); }

void TfrmNewAgent::Remove1Click() { entries_->removeSelectedTriggers(); }

void TfrmNewAgent::mnuAddActionClick() {
  entries_->addAction(this);
  reask(PageAction);
}

// Existing actions are not edited: the operator deletes one and adds another.
void TfrmNewAgent::MenuItem2Click() {}

void TfrmNewAgent::MenuItem4Click() { entries_->removeSelectedActions(); }

void TfrmNewAgent::btnTestClick() {
  // A copy, so the typed name never changes entries_->testContext; an empty name field keeps the
  // context's own name.
  AgentTestContext context = entries_->testContext;
  if (!agentName().isEmpty()) context.agentName = agentName();
  runAgentTest(this, entries_->agent(), context);
}

void TfrmNewAgent::lstVTriggersChange() { AgentEntries::setAddCaption(lstVTriggers, btnAddTrigger, mnuAddTrigger); }

void TfrmNewAgent::lstVActionsChange() { AgentEntries::setAddCaption(lstVActions, btnAddAction, mnuAddAction); }

// Counts view rows, which match the hidden lists item for item.
bool TfrmNewAgent::EPWizardPage2DoneQuery() const { return lstVTriggers->topLevelItemCount() > 0; }

bool TfrmNewAgent::EPWizardPage3DoneQuery() const { return lstVActions->topLevelItemCount() > 0; }

bool TfrmNewAgent::EPWizardPage4DoneQuery() const { return !agentName().isEmpty(); }

// Any edit of the name, clearing it included, makes the name page ask EPWizardPage4DoneQuery
// again.
void TfrmNewAgent::edtAgentNameChange() { reask(PageName); }

void TfrmNewAgent::EPWizard1FinishClick() {
  // A refused name leaves the wizard open with no message until the name is changed and Finish is
  // pressed again.
  if (!nameAllowed(agentName())) return;
  QWizard::accept();
}

void TfrmNewAgent::EPWizard1CancelClick() { reject(); }

// Finish reaches this override through QWizard's accept, so accepting always passes the name
// check.
void TfrmNewAgent::accept() { EPWizard1FinishClick(); }

}  // namespace cfgman
