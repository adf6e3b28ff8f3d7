/*
 * Runs the restriction tab of an account. It lists the rows of the cursor given by setAccount. It
 * turns Add, Remove and Properties, from the buttons or the list's context menu, into cursor
 * changes that are posted at once, rebuilding the list after each. Add collects a restriction with
 * the wizard and inserts it with fresh keys. Properties reads the selected row, lets the dialog
 * change it and posts it back. Remove deletes after a confirmation. Without a cursor, these
 * actions do nothing.
 */
#include "cfgman/rules/rules_page.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <functional>

#include "cfgman/rules/dialog_widgets.h"
#include "cfgman/rules/rule_properties.h"
#include "cfgman/rules/rule_wizard.h"
#include "cfgman/status/operator_dialogs.h"
#include "platform/system/hooks.h"
#include "platform/xbase/cursor.h"
#include "store/keys.h"

namespace cfgman {
namespace {

// Writes the restriction (and, for a new row, its keys) into the row being
// inserted or edited and posts it; a failure drops the unfinished change,
// so no half-written row is posted by the next move over the table.
void postRestriction(xbase::Cursor& rules, const Restriction& r,
                     const std::function<void()>& writeKeys = {}) {
  try {
    if (writeKeys) writeKeys();
    writeRestriction(rules, r);
    rules.post();
  } catch (...) {
    rules.cancel();
    // Rethrowing passes the failure on, so the caller's RefreshRules is skipped.
    throw;
  }
}

}  // namespace

TRulesPage::TRulesPage(QWidget* parent) : QWidget(parent) {
  setObjectName("TSrules");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(wrappedLabel(this,
                                 "Restrictions are evaluated to determine what mesages Karvix will "
                                 "deal with in a given mailbox.  "
                                 "Restrictions do not peform handling of mail except for deciding "
                                 "whether to retrieve and/or remove "
                                 "messages from the mail server.  In order for a message to be "
                                 "processed by an agent, it must be retrieved "
                                 "first -- restrictions decide which messages to retrieve."));

  btnAdd = new QPushButton("&Add", this);
  btnRemove = new QPushButton("&Remove", this);
  // Nothing is selected yet; lstVRulesChange enables the button once an item is selected.
  btnRemove->setEnabled(false);
  btnProperties = new QPushButton("&Properties", this);
  lstVRules =
      recordList(this, layout, "lstVRules", "Rule", 335, {btnAdd, btnRemove, btnProperties});
  // Right-clicks emit customContextMenuRequested with a viewport position, which the lambda maps
  // to the screen for popRules.
  lstVRules->setContextMenuPolicy(Qt::CustomContextMenu);

  lblWarning = boldLabel(
      this,
      "WARNING: There are no rules present. This account will not do anything until there is "
      "at least one rule.");
  lblWarning->setObjectName("lblWarning");
  lblWarning->setVisible(false);
  layout->addWidget(lblWarning);

  layout->addWidget(tipPanel(
      this, {"Leaving messages on the server can cause long waits and delay the other nodes from "
             "being processed "
             "on time.  All message headers must be re-downloaded each time the node is processed.",
             "Using this option is only recommended if messages will be deleted from the server "
             "regularly using "
             "another mail client."}));

  popRules = new QMenu(this);
  mnuAdd = popRules->addAction("&Add..");
  mnuRemove = popRules->addAction("&Remove...");
  mnuProperties = popRules->addAction("&Properties..");
  // Hidden from the menu; lstVRulesChange still enables and disables it with the selection.
  mnuProperties->setVisible(false);
  mnuProperties->setEnabled(false);
  mnuRemove->setEnabled(false);

  connect(lstVRules, &QTreeWidget::itemSelectionChanged, this, &TRulesPage::lstVRulesChange);
  // A double-click runs the same edit, working on the selected item.
  connect(lstVRules, &QTreeWidget::itemDoubleClicked, this, &TRulesPage::btnPropertiesClick);
  connect(lstVRules, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popRules->popup(lstVRules->viewport()->mapToGlobal(p)); });
  connect(btnAdd, &QPushButton::clicked, this, &TRulesPage::btnAddClick);
  connect(mnuAdd, &QAction::triggered, this, &TRulesPage::btnAddClick);
  connect(btnRemove, &QPushButton::clicked, this, &TRulesPage::btnRemoveClick);
  connect(mnuRemove, &QAction::triggered, this, &TRulesPage::btnRemoveClick);
  connect(btnProperties, &QPushButton::clicked, this, &TRulesPage::btnPropertiesClick);
  connect(mnuProperties, &QAction::triggered, this, &TRulesPage::btnPropertiesClick);
}

void TRulesPage::setAccount(xbase::Cursor* rules, const std::string& accountId) {
  rules_ = rules;
  accountId_ = accountId;
}

void TRulesPage::RefreshRules() {
  lstVRules->clear();
  if (rules_) {
    // Re-reads the rows before walking them from the first to end of file.
    rules_->refresh();
    for (rules_->first(); !rules_->eof(); rules_->next()) {
      // The record number kept here is what go() later positions on for Remove and Properties.
      addRecordItem(lstVRules, rules_->getString("RULE"), rules_->recno());
    }
  }
  // clear() dropped any selection, so this disables Remove and Properties.
  lstVRulesChange();
  if (lstVRules->topLevelItemCount() > 0) {
    lblWarning->setVisible(false);
    return;
  }
  // An empty list calls onEmpty when it is set, then beeps and shows the warning; a non-empty list
  // hides the warning.
  if (onEmpty) onEmpty();
  sys::beep();
  lblWarning->setVisible(true);
}

void TRulesPage::lstVRulesChange() {
  const bool any = !lstVRules->selectedItems().isEmpty();
  for (QPushButton* b : {btnRemove, btnProperties}) b->setEnabled(any);
  mnuRemove->setEnabled(any);
  mnuProperties->setEnabled(any);
}

void TRulesPage::btnAddClick() {
  if (!rules_) return;
  TfrmRuleWiz wizard(this);
  if (dialogs().runModal(wizard) != QDialog::Accepted) return;
  const Restriction r = wizard.restriction();
  rules_->insert();
  // The lambda holds r by reference; it runs inside postRestriction while r is still alive.
  postRestriction(*rules_, r, [this, &r] {
    rules_->setString("UNIQUE_ID", store::timeStampKey(r.rule, 6));
    // LINK_ID ties the new row to the account set with setAccount.
    rules_->setString("LINK_ID", accountId_);
  });
  RefreshRules();
}

void TRulesPage::btnRemoveClick() {
  const uint32_t recno = selectedRecno(lstVRules);
  // 0 means no item is selected.
  if (!recno || !rules_) return;
  if (!dialogs().askYesNo("Delete Confirmation", "Are you sure you want to delete this rule?"))
    return;
  rules_->go(recno);
  rules_->remove();
  QCoreApplication::processEvents();
  RefreshRules();
}

void TRulesPage::btnPropertiesClick() {
  const uint32_t recno = selectedRecno(lstVRules);
  if (!recno || !rules_) return;
  rules_->go(recno);
  // The stored row is read first, so apply writes the dialog only over it. Values the dialog
  // leaves untouched, such as those under "All messages", keep what was stored.
  Restriction r = readRestriction(*rules_);
  TfrmRuleProp dlg(this);
  dlg.load(r);
  if (dialogs().runModal(dlg) != QDialog::Accepted) return;
  dlg.apply(r);
  // The cursor is placed on the row again after the dialog, so the edit lands on the row that was
  // read.
  rules_->go(recno);
  rules_->edit();
  // No keys are passed: an edited row keeps its UNIQUE_ID and LINK_ID.
  postRestriction(*rules_, r);
  RefreshRules();
}

}  // namespace cfgman
