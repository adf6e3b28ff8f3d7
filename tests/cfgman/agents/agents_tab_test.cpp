// The Agents tab on a fixture store: the list read from the agents folder,
// command enabling, the ways to open the properties dialog, a new agent
// from the toolbar, deleting and renaming agent files with their questions
// and messages.
#include "agents_fixture.h"
#include "cfgman/templates/message_editor.h"

namespace cfgman::testing {
namespace {

using AgentsTabTest = AgentsFixture;

TEST_F(AgentsTabTest, ListsAgentFilesByNameIgnoringCase) {
  for (const char* f : {"beta.agent", "Beta.agent", "Alpha.agent", "alpha2.agent", "notes.txt",
                        "gamma.agent.bak", "agent", "upper.AGENT", "zeta.agent"})
    agentFile(f);
  sys::forceDirectories(agents() + "folder.agent/");
  frm->show();
  EXPECT_EQ(captions(), (QStringList{"Alpha", "alpha2", "Beta", "beta", "zeta"}));
  EXPECT_EQ(frm->lstVAgents->headerItem()->text(0), "Agent Name");

  // The list follows the folder only when it is re-read (F5 on the tab).
  agentFile("Middle.agent");
  sys::deleteFile(agents() + "zeta.agent");
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  EXPECT_EQ(captions(), (QStringList{"Alpha", "alpha2", "Beta", "beta", "zeta"}));
  frm->Refresh1->trigger();
  EXPECT_EQ(captions(), (QStringList{"Alpha", "alpha2", "Beta", "beta", "Middle"}));
}

TEST_F(AgentsTabTest, ModifyAndDeleteFollowTheSelection) {
  auto enabled = [this] {
    return QString("%1%2%3%4")
        .arg(frm->btnAgentsModify->isEnabled())
        .arg(frm->btnAgentsDelete->isEnabled())
        .arg(frm->Delete1->isEnabled())
        .arg(frm->Properties1->isEnabled());
  };
  // An empty folder: an empty list, nothing to modify or delete.
  frm->show();
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  EXPECT_EQ(captions(), QStringList{});
  EXPECT_EQ(enabled(), "0000");

  agentFile("one.agent");
  frm->Refresh1->trigger();
  selectAgent("one");
  EXPECT_EQ(enabled(), "1111");
  EXPECT_FALSE(frm->Rename1->isEnabled());

  // Another tab takes the File menu's items; coming back re-evaluates them.
  frm->pageControlMain->setCurrentWidget(frm->TSaccounts);
  EXPECT_FALSE(frm->Delete1->isEnabled());
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  EXPECT_EQ(enabled(), "1111");

  frm->lstVAgents->clearSelection();
  EXPECT_EQ(enabled(), "0000");
  selectAgent("one");
  frm->Refresh1->trigger();  // a re-read list has no selection
  EXPECT_EQ(enabled(), "0000");
}

TEST_F(AgentsTabTest, EveryModifyCommandOpensTheSelectedAgentsProperties) {
  agentFile("one.agent");
  frm->show();
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  selectAgent("one");
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"toolbar", [this] { frm->btnAgentsModify->trigger(); }},
      {"pop-up", [this] { frm->popAgentsProperties->trigger(); }},
      {"File > Properties", [this] { frm->Properties1->trigger(); }},
      {"double-click", [this] { Q_EMIT frm->lstVAgents->itemDoubleClicked(agentItem("one"), 0); }}};
  for (const auto& [name, run] : ways) {
    SCOPED_TRACE(name);
    dialogs.modals.clear();
    run();
    EXPECT_EQ(dialogs.modals, QStringList{"cfgman::TfrmAgentProperties"});
  }
  // On the accounts tab File > Properties is not the agent's.
  frm->pageControlMain->setCurrentWidget(frm->TSaccounts);
  frm->treeMain->setCurrentItem(accountNode(0));
  dialogs.modals.clear();
  frm->Properties1->trigger();
  EXPECT_FALSE(dialogs.modals.contains("cfgman::TfrmAgentProperties"));
}

// File > Delete and File > Properties belong to the tab in front: each
// runs that tab's own command on that tab's selection, and nothing else.
TEST_F(AgentsTabTest, FileDeleteAndPropertiesActOnTheActiveTabOnly) {
  agentFile("one.agent");
  kxtest::writeFileBytes(store.root() + "/templates/reply.eml", "Subject: Hello\r\n\r\nBody\r\n");
  frm->show();
  frm->treeMain->setCurrentItem(accountNode(0));
  struct Case {
    const char* tab;
    QWidget* page;
    std::function<void()> select;
    const char* question;
    QStringList modals;  // what File > Properties opens modally
    int editors;         // message editors it opens
  };
  const Case cases[] = {
      {"accounts",
       frm->TSaccounts,
       [this] { frm->treeMain->setCurrentItem(accountNode(1)); },
       "Are you sure you want to delete this account?",
       {"cfgman::TfrmModify"},
       0},
      {"agents",
       frm->TSagents,
       [this] { selectAgent("one"); },
       "Are you sure you want to delete this agent?",
       {"cfgman::TfrmAgentProperties"},
       0},
      {"templates",
       frm->TStemplates,
       [this] { frm->lstVTemplates->setCurrentItem(frm->lstVTemplates->topLevelItem(0)); },
       "Are you sure you want to delete this template?",
       {},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    frm->pageControlMain->setCurrentWidget(c.page);
    c.select();
    dialogs.asked.clear();
    dialogs.answers = {false};
    ASSERT_TRUE(frm->Delete1->isEnabled());
    frm->Delete1->trigger();
    EXPECT_EQ(dialogs.asked, QStringList{QString(" Delete Confirmation|") + c.question});

    dialogs.modals.clear();
    ASSERT_TRUE(frm->Properties1->isEnabled());
    frm->Properties1->trigger();
    EXPECT_EQ(dialogs.modals, c.modals);
    int editors = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TfrmMessage*>(w); e && e->isVisible()) {
        ++editors;
        e->close();
      }
    EXPECT_EQ(editors, c.editors);
  }
}

TEST_F(AgentsTabTest, NewFromTheTabRunsTheWizardAndRereadsTheList) {
  agentFile("old.agent");
  frm->show();
  dialogs.fill = [](QDialog& d) {
    auto& wizard = dynamic_cast<TfrmNewAgent&>(d);
    wizard.edtAgentName->setText("Fresh");
    return QDialog::Accepted;
  };
  frm->popAgentsNew->trigger();
  EXPECT_EQ(dialogs.modals, QStringList{"cfgman::TfrmNewAgent"});
  EXPECT_EQ(captions(), (QStringList{"Fresh", "old"}));

  // File > New > Agent leaves the list as it was.
  dialogs.fill = [](QDialog& d) {
    dynamic_cast<TfrmNewAgent&>(d).edtAgentName->setText("Later");
    return QDialog::Accepted;
  };
  frm->A1->trigger();
  EXPECT_TRUE(agentExists("Later"));
  EXPECT_EQ(captions(), (QStringList{"Fresh", "old"}));
}

TEST_F(AgentsTabTest, DeleteAsksAndRemovesOnlyTheFile) {
  store.attach("20261201000000keep", "ACCT01", "keep");
  struct Case {
    const char* name;
    bool answer;
    bool select;
    bool removedBehind;   // another program removed the file first
    const char* message;  // "" for none
    QStringList after;
  };
  const Case cases[] = {
      {"no", false, true, false, "", {"keep", "other"}},
      {"yes", true, true, false, "", {"other"}},
      {"nothing selected", true, false, false, "Unable to delete agent", {"keep", "other"}},
      {"file already gone", true, true, true, "Unable to delete agent", {"keep", "other"}}};
  frm->show();
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    agentFile("keep.agent");
    agentFile("other.agent");
    frm->RefreshAgents();
    if (c.select) selectAgent("keep");
    if (c.removedBehind) sys::deleteFile(agents() + "keep.agent");
    dialogs.asked.clear();
    dialogs.answers = {c.answer};
    frm->Delete1->isEnabled() ? frm->Delete1->trigger() : frm->popAgentsDelete->trigger();
    QStringList expected{" Delete Confirmation|Are you sure you want to delete this agent?"};
    if (*c.message) expected << QString("message|") + c.message;
    EXPECT_EQ(dialogs.asked, expected);
    EXPECT_EQ(captions(), c.after);
  }
  // The attachment row stays, and so does its node.
  EXPECT_EQ(pythonRows("Agents.dbf", "AGENT"), "keep\n");
  frm->populateGroups();
  EXPECT_EQ(children(accountNode(0)), QStringList{"keep"});
}

TEST_F(AgentsTabTest, RenameMovesTheFileOrRestoresTheCaption) {
  struct Case {
    const char* from;
    const char* to;
    bool renamed;
  };
  const Case cases[] = {
      {"first", "First agent", true},
      {"First agent", "second", false},  // an agent of that name exists
      {"second", "../escaped", false},   // would leave the agents folder
      {"second", "", false},
      {"second", "second", true},  // Enter without a change
  };
  agentFile("first.agent");
  kxtest::writeFileBytes(agents() + "second.agent", "second's own content");
  frm->show();
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    selectAgent(c.from);
    dialogs.asked.clear();
    frm->lstVAgents->editItem(agentItem(c.from), 0);
    auto* editor = frm->lstVAgents->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(c.to);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits the edit queued
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(dialogs.asked,
              c.renamed ? QStringList{} : QStringList{"message|Unable to rename agent"});
    EXPECT_NE(agentItem(c.renamed ? c.to : c.from), nullptr) << captions().join(",").toStdString();
    EXPECT_TRUE(agentExists(c.renamed ? c.to : c.from));
    if (c.renamed && std::string(c.from) != c.to) {
      EXPECT_FALSE(agentExists(c.from));
    }
  }
  EXPECT_EQ(kxtest::readFileBytes(agents() + "second.agent"), "second's own content");
  EXPECT_FALSE(sys::fileExists(store.root() + "/escaped.agent"));
  // The renamed caption names the file: delete finds it.
  selectAgent("First agent");
  dialogs.answers = {true};
  frm->btnAgentsDelete->trigger();
  EXPECT_FALSE(agentExists("First agent"));
  EXPECT_EQ(captions(), QStringList{"second"});
}

// An edit ended by clicking another row is committed by the list itself
// (not through Enter): the file must follow the caption all the same.
TEST_F(AgentsTabTest, RenameEndedByClickingAnotherRowRenamesTheFile) {
  agentFile("first.agent");
  agentFile("second.agent");
  frm->show();
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  selectAgent("first");
  frm->lstVAgents->editItem(agentItem("first"), 0);
  auto* editor = frm->lstVAgents->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("renamed");
  const QRect other = frm->lstVAgents->visualItemRect(agentItem("second"));
  QTest::mouseClick(frm->lstVAgents->viewport(), Qt::LeftButton, {}, other.center());
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_EQ(captions(), (QStringList{"renamed", "second"}));
  EXPECT_TRUE(agentExists("renamed"));
  EXPECT_FALSE(agentExists("first"));
}

}  // namespace
}  // namespace cfgman::testing
