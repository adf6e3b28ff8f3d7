// Attaching agents to accounts through the picker and detaching them: the
// rows of Agents.dbf as another reader sees them, the tree nodes, the
// questions, and the picker's OK with nothing chosen.
#include "agents_fixture.h"

namespace cfgman::testing {
namespace {

// Before each test two agent files, Greeter and archive, are added and the window is shown;
// attach() answers the picker through answerPicker, so after each call `offered` holds the names
// the picker listed.
class AttachTest : public AgentsFixture {
 protected:
  // The fixture's own SetUp runs first: it builds the store and starts frm, which show() below
  // needs.
  void SetUp() override {
    AgentsFixture::SetUp();
    agentFile("Greeter.agent");
    agentFile("archive.agent");
    frm->show();
  }
  // Selects the account's node and attaches `agent` through File > Attach.
  void attach(int account, const QString& agent) {
    frm->treeMain->setCurrentItem(accountNode(account));
    answerPicker(agent);
    // A failed ASSERT here returns only from attach, not from the calling test; it keeps a
    // disabled command from being triggered as if it had worked.
    ASSERT_TRUE(frm->AttachAgent1->isEnabled());
    frm->AttachAgent1->trigger();
  }
};

// The clock starts at 2026-12-13 09:30:05, so the first key is 20261213093005 plus the agent's
// first six letters, "Greete"; after +1 s it is ...093006, and after +60 s more, ...093106 with
// "archiv".
TEST_F(AttachTest, EachAttachAddsARowAndANodeWithATimeStampKey) {
  attach(0, "Greeter");
  // The picker lists names ignoring case, so "archive" comes before "Greeter".
  EXPECT_EQ(offered, (QStringList{"archive", "Greeter"}));
  clock.advanceSeconds(1);
  attach(0, "Greeter");
  clock.advanceSeconds(60);
  attach(1, "archive");

  EXPECT_EQ(pythonRows("Agents.dbf", "UNIQUE_ID,LINK_ID,AGENT,TYPE,LASTUSER"),
            "20261213093005Greete|ACCT01|Greeter||\n"
            "20261213093006Greete|ACCT01|Greeter||\n"
            "20261213093106archiv|ACCT02|archive||\n");
  // Nodes under each account, carrying their rows, and the tree expanded.
  EXPECT_EQ(children(accountNode(0)), (QStringList{"Greeter", "Greeter"}));
  EXPECT_EQ(children(accountNode(1)), QStringList{"archive"});
  EXPECT_TRUE(accountNode(0)->isExpanded());
  // Record numbers 1, 2, 3 follow the order of the three attaches, each one appending a row.
  for (auto [account, child, recno] : {std::tuple{0, 0, 1u}, {0, 1, 2u}, {1, 0, 3u}}) {
    const QTreeWidgetItem* n = accountNode(account)->child(child);
    EXPECT_EQ(TfrmMain::kindOf(n), NodeKind::Agent);
    EXPECT_EQ(n->data(0, TfrmMain::RecnoRole).toUInt(), recno);
  }
  // A rebuilt tree shows the same.
  frm->populateGroups();
  EXPECT_EQ(children(accountNode(0)), (QStringList{"Greeter", "Greeter"}));
  EXPECT_EQ(children(accountNode(1)), QStringList{"archive"});
}

// A 99-letter name is accepted and a 100-letter name is refused with a message; the refusal must
// leave neither a row nor a node.
TEST_F(AttachTest, ANameLongerThanTheAgentColumnIsRefusedSoNoAttachmentNamesAMissingFile) {
  // 99 bytes fit the column; 100 would be cut, and the cut name names no file.
  const QString fits(99, 'L'), tooLong(100, 'L');
  agentFile(fits.toStdString() + ".agent");
  agentFile(tooLong.toStdString() + ".agent");
  attach(0, tooLong);
  EXPECT_EQ(dialogs.asked, QStringList{"message|Unable to attach agent: its name is longer than 99 characters. "
                                       "Rename it and attach it again."});
  EXPECT_EQ(pythonRows("Agents.dbf", "AGENT"), "");
  EXPECT_EQ(accountNode(0)->childCount(), 0);
  attach(0, fits);
  // The key still takes only six letters of the name: the time stamp plus "LLLLLL".
  EXPECT_EQ(pythonRows("Agents.dbf", "UNIQUE_ID,AGENT"), "20261213093005LLLLLL|" + fits.toStdString() + "\n");
  frm->populateGroups();
  EXPECT_EQ(children(accountNode(0)), QStringList{fits});
}

TEST_F(AttachTest, CancelOrOkWithNothingChosenAttachesNothing) {
  // There are two cases: Cancel after choosing Greeter, and OK with no choice. Neither may add a
  // row or a node, or ask anything.
  for (auto [agent, result] : {std::pair<std::optional<QString>, int>{"Greeter", QDialog::Rejected},
                               {std::nullopt, QDialog::Accepted}}) {
    frm->treeMain->setCurrentItem(accountNode(0));
    answerPicker(agent, result);
    frm->popAttach->trigger();
    // takeLast removes the picker's entry, so the next pass checks only its own dialog.
    EXPECT_EQ(dialogs.modals.takeLast(), "cfgman::TfrmAgents");
    EXPECT_EQ(pythonRows("Agents.dbf", "AGENT"), "");
    EXPECT_EQ(accountNode(0)->childCount(), 0);
    EXPECT_TRUE(dialogs.asked.isEmpty());
  }
}

// While the tree still shows the account, a separate cursor removes record 2 of NODES.DBF.
// mnuAttachClick is called directly so that the sys::Error it throws reaches EXPECT_THROW.
TEST_F(AttachTest, AnAccountDeletedMeanwhileGetsNoAttachment) {
  frm->treeMain->setCurrentItem(accountNode(1));
  auto nodes = xbase::Cursor::open(store.db, "NODES.DBF");  // another program
  nodes->go(2);
  nodes->remove();
  answerPicker("Greeter");
  EXPECT_THROW(frm->mnuAttachClick(), sys::Error);
  EXPECT_EQ(pythonRows("Agents.dbf", "AGENT"), "");
  EXPECT_EQ(accountNode(1)->childCount(), 0);
}

// The new file exists only on disk until the attach. Afterwards the Agents tab list has the same
// three names the picker offered.
TEST_F(AttachTest, ThePickerShowsTheAgentsFolderAsItIsNow) {
  frm->pageControlMain->setCurrentWidget(frm->TSaccounts);
  agentFile("added later.agent");
  attach(0, "added later");
  EXPECT_EQ(offered, (QStringList{"added later", "archive", "Greeter"}));
  EXPECT_EQ(captions(), offered);
}

// The third attach does not advance the clock, so ACCT01's second row and ACCT02's row share the
// key 20261213093006Greete. Detaching ACCT01's second node must still leave ACCT02's row.
TEST_F(AttachTest, DetachAsksAndRemovesOnlyTheChosenRow) {
  attach(0, "Greeter");
  clock.advanceSeconds(1);
  attach(0, "Greeter");
  attach(1, "Greeter");
  const auto detachSecond = [this](bool answer) {
    frm->treeMain->setCurrentItem(accountNode(0)->child(1));
    ASSERT_TRUE(frm->DetachAgent1->isEnabled());
    dialogs.asked.clear();
    dialogs.answers = {answer};
    frm->popDetach->trigger();
    EXPECT_EQ(dialogs.asked,
              QStringList{"Removal Confirmation|Are you sure you want to detatch this agent?"});
  };
  detachSecond(false);
  EXPECT_EQ(accountNode(0)->childCount(), 2);

  detachSecond(true);
  EXPECT_EQ(pythonRows("Agents.dbf", "UNIQUE_ID,LINK_ID"),
            "20261213093005Greete|ACCT01\n"
            "20261213093006Greete|ACCT02\n");
  EXPECT_EQ(children(accountNode(0)), QStringList{"Greeter"});
  EXPECT_EQ(children(accountNode(1)), QStringList{"Greeter"});
  EXPECT_TRUE(accountNode(0)->isExpanded());
}

// The picker is built on its own here, with no fixture; app() makes sure the application exists
// before any widget is made.
TEST(AgentPicker, ClosesAsOkOnDoubleClickAndDefaultButton) {
  app();
  struct Case {
    const char* way;
    int select;  // row selected first, -1 for none
    std::function<void(TfrmAgents&)> act;
    int result;
    std::optional<QString> chosen;
  };
  const auto doubleClick = [](TfrmAgents& p) {
    Q_EMIT p.lstAgents->itemDoubleClicked(p.lstAgents->item(1));
  };
  const Case cases[] = {
      {"double-click", 1, doubleClick, QDialog::Accepted, "beta"},
      {"Enter", 0, [](TfrmAgents& p) { QTest::keyClick(&p, Qt::Key_Return); }, QDialog::Accepted,
       "alpha"},
      {"Enter, nothing chosen", -1, [](TfrmAgents& p) { QTest::keyClick(&p, Qt::Key_Return); },
       QDialog::Accepted, std::nullopt},
      {"Escape", 0, [](TfrmAgents& p) { QTest::keyClick(&p, Qt::Key_Escape); }, QDialog::Rejected,
       "alpha"},
      {"Cancel", 0, [](TfrmAgents& p) { p.btnCancel->click(); }, QDialog::Rejected, "alpha"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    TfrmAgents picker({"alpha", "beta"});
    EXPECT_EQ(picker.windowTitle(), "Agents");
    EXPECT_EQ(picker.lstAgents->viewMode(), QListView::IconMode);
    picker.show();
    if (c.select >= 0) picker.lstAgents->item(c.select)->setSelected(true);
    // Result -1 is reset before each case, so a case that leaves the dialog's result untouched
    // fails instead of passing on a value left from before.
    picker.setResult(-1);
    c.act(picker);
    EXPECT_EQ(picker.result(), c.result);
    // Escape and Cancel reject the dialog but keep the selection, so selectedAgent still reports
    // "alpha".
    EXPECT_EQ(picker.selectedAgent(), c.chosen);
  }
}

}  // namespace
}  // namespace cfgman::testing
