// Every window of the Configuration Manager, shown on the offscreen platform
// at the size it first opens with, is looked over for cut-off texts, tabs
// out of sight, list columns narrower than their captions and mnemonics
// that lead nowhere; every dialog answers Enter with a default button, and
// Enter in a wizard's box goes on to the next page.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QWizard>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "../support/started_window.h"
#include "cfgman/accounts/new_group_dialog.h"
#include "cfgman/accounts/new_node_wizard.h"
#include "cfgman/accounts/splash_form.h"
#include "cfgman/agentedit/action_catalogue.h"
#include "cfgman/agentedit/action_dialog.h"
#include "cfgman/agentedit/agent_properties.h"
#include "cfgman/agentedit/agent_test_window.h"
#include "cfgman/agentedit/new_agent_wizard.h"
#include "cfgman/agentedit/trigger_dialog.h"
#include "cfgman/agents/agent_picker.h"
#include "cfgman/properties/modify_dialog.h"
#include "cfgman/rules/rule_properties.h"
#include "cfgman/rules/rule_wizard.h"
#include "cfgman/templates/merge_code_dialog.h"
#include "cfgman/templates/message_editor.h"
#include "layout_check.h"

namespace cfgman::testing {
namespace {

// make builds a new window on each call, so every test gets its own fresh instance that has not
// yet been shown.
struct Window {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
};

// Faults are joined one per line, so a failed comparison with "" prints each of them.
std::string lines(const QStringList& faults) { return faults.join("\n").toStdString(); }

// A finished run that would act, so the agent test window has its verdict and report filled in.
AgentTestOutcome outcome() {
  AgentTestOutcome o;
  o.ran = true;
  o.wouldAct = true;
  o.verdict = kWouldActVerdict;
  o.report = "Subject contains order: met\n";
  return o;
}

// Built once. Some entries also put the window into a second state before it is checked: the last
// category selected, or the details opened.
const std::vector<Window>& windows() {
  static const std::vector<Window> all = {
      {"new folder", [] { return std::make_unique<TfrmNewGroup>(); }},
      {"account wizard", [] { return std::make_unique<TfrmNewNode>(); }},
      {"account properties", [] { return std::make_unique<TfrmModify>(); }},
      {"agent picker",
       [] { return std::make_unique<TfrmAgents>(QStringList{"Order confirmation", "Out of office"}); }},
      {"agent wizard", [] { return std::make_unique<TfrmNewAgent>(); }},
      {"agent properties", [] { return std::make_unique<TfrmAgentProperties>(); }},
      {"trigger", [] { return std::make_unique<TfrmTrigger>(); }},
      {"action", [] { return std::make_unique<TfrmAction>(); }},
      {"agent test", [] { return std::make_unique<TfrmAgentTest>(outcome()); }},
      {"restriction wizard", [] { return std::make_unique<TfrmRuleWiz>(); }},
      {"restriction properties", [] { return std::make_unique<TfrmRuleProp>(); }},
      {"merge code", [] { return std::make_unique<TfrmUpdateField>(); }},
      {"merge code, system fields",
       [] {
         auto w = std::make_unique<TfrmUpdateField>();
         // Selects the last row of the category list, the "system fields" case.
         w->lstVCatagory->setCurrentRow(w->lstVCatagory->count() - 1);
         return w;
       }},
      {"about", [] { return std::make_unique<TSplashForm>(); }},
      {"status", [] { return std::make_unique<TfrmStatus>(); }},
      {"status with details",
       [] {
         auto w = std::make_unique<TfrmStatus>();
         // The details part is opened so the larger layout is checked as well.
         w->btnDetailsClick();
         return w;
       }},
      {"message editor", [] { return std::make_unique<TfrmMessage>(QString("/tmp/")); }},
  };
  return all;
}

class LayoutTest : public ::testing::Test {
 protected:
  // app() runs before the test body, so the application exists before any window is made.
  Application& application = app();
};

TEST_F(LayoutTest, NoWindowCutsOffTextsTabsOrColumnCaptions) {
  for (const Window& w : windows()) {
    SCOPED_TRACE(w.name);
    std::unique_ptr<QWidget> window = w.make();
    // An empty string means no faults.
    EXPECT_EQ(lines(layoutFaultsOfAllPages(*window, w.name)), "");
    window->close();
  }
}

TEST_F(LayoutTest, EveryActionFrameFitsInTheActionDialog) {
  TfrmAction dlg;
  dlg.show();
  // Each catalogue entry's frame is selected into the same dialog. layoutFaults checks only the
  // frame now shown.
  for (const CatalogueEntry& e : actionCatalogue()) {
    SCOPED_TRACE(e.caption.toStdString());
    dlg.selectCaption(e.caption);
    EXPECT_EQ(lines(layoutFaults(dlg, e.caption)), "");
  }
}

TEST_F(LayoutTest, MainWindowShowsEveryTabWholeWithTheHistoryPanelOpen) {
  // One row of each kind (folder, account, attachment, action) gives the tree and every list
  // something to show.
  FixtureStore store;
  ScriptedDialogs dialogs;
  sys::HookRecorder hooks;
  TfrmStatus status;
  store.org("ORG1");
  store.folder("G1", "ORG1", "Sales Department");
  store.account("N1", "G1", "Orders Mailbox");
  store.attach("AT1", "N1", "Order confirmation");
  store.action("AC1", "AT1", "Auto-Reply Sent To: customer@example.com", "09:15");
  store.writeIni();
  for (const char* file : {"/agents/Order confirmation.agent", "/templates/Thanks.eml"}) {
    const std::string path = store.root() + file;
    // The parent folder is made first: everything up to and including the last '/'.
    sys::forceDirectories(path.substr(0, path.rfind('/') + 1));
    kxtest::writeFileBytes(path, "");
  }
  std::unique_ptr<TfrmMain> frm = startedWindow(status);
  frm->show();
  frm->treeMain->expandAll();
  // accountNode in the fixture is topLevel(0)->child(0)->child(i), so this selects the first child
  // of the first account: the attached "Order confirmation" node.
  frm->treeMain->setCurrentItem(frm->treeMain->topLevelItem(0)->child(0)->child(0)->child(0));
  EXPECT_EQ(lines(layoutFaultsOfAllPages(*frm, "main window")), "");
  // The keyboard starts in the account tree.
  EXPECT_EQ(frm->focusWidget(), frm->treeMain);
  // The agent and template lists show a picture before each name.
  for (QTreeWidget* list : {frm->lstVAgents, frm->lstVTemplates}) {
    SCOPED_TRACE(list->objectName().toStdString());
    // One agent file and one template were written, so each list must hold exactly one row.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
  }
  // Every toolbar command is in sight, with an icon.
  for (QToolBar* bar : frm->findChildren<QToolBar*>()) {
    for (QAction* a : bar->actions()) {
      SCOPED_TRACE(a->text().toStdString());
      EXPECT_FALSE(a->icon().isNull());
      QWidget* button = bar->widgetForAction(a);
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->isVisibleTo(bar));
    }
  }
  frm->close();
}

TEST_F(LayoutTest, EveryDialogAnswersEnterWithADefaultButton) {
  for (const Window& w : windows()) {
    std::unique_ptr<QWidget> window = w.make();
    auto* dlg = qobject_cast<QDialog*>(window.get());
    // Wizards and the about form are skipped. Every other dialog must have exactly one default
    // button; none or two both fail.
    if (!dlg || qobject_cast<QWizard*>(dlg) || qobject_cast<TSplashForm*>(dlg)) continue;
    SCOPED_TRACE(w.name);
    int defaults = 0;
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) defaults += b->isDefault() ? 1 : 0;
    EXPECT_EQ(defaults, 1);
  }
}

TEST_F(LayoutTest, EnterInAWizardFieldGoesOnAndEscapeCancels) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QWizard>()> make;
    const char* field;  // the first page's box
  };
  const Case cases[] = {
      {"account wizard", [] { return std::make_unique<TfrmNewNode>(); }, "edtNodeName"},
      {"restriction wizard", [] { return std::make_unique<TfrmRuleWiz>(); }, "edtValue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWizard> wizard = c.make();
    wizard->show();
    // The first page's id is kept, to check that Enter moved on from it.
    const int first = wizard->currentId();
    auto* field = wizard->currentPage()->findChild<QLineEdit*>(c.field);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "Sales");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_NE(wizard->currentId(), first);
    EXPECT_TRUE(wizard->isVisible());
    // Escape is sent to the current page; the wizard must then close with a Rejected result.
    QTest::keyClick(wizard->currentPage(), Qt::Key_Escape);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
  }
}

}  // namespace
}  // namespace cfgman::testing
