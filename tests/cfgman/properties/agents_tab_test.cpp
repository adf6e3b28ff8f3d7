// The Agents tab of the account properties dialog: the account's own
// attachments in attachment order, selection moving the attachment cursor,
// and the attach and detach buttons listing the rows again after the main
// window's operations (stood in for here by their contract: attach adds a
// row for the account, detach removes the row the cursor stands on).
#include <QTest>

#include "../support/properties_fixture.h"
#include "platform/system/files.h"
#include "tests/support/temp_dir.h"

namespace cfgman::testing {
namespace {

class AgentsTabTest : public PropertiesFixture {
 protected:
  void SetUp() override {
    PropertiesFixture::SetUp();
    addAccount("N2", "Other", {2026, 3, 5}, "13:05", 15);
    store.attach("AT1", "N1", "greeter");
    store.attach("AT3", "N2", "elsewhere");
    store.attach("AT2", "N1", "filer");
    addRule("N1", "Control Restriction", "A", "", "", "Y", "Y");
  }
  // Starts the window with the agent "sorter" in the agents folder, the one
  // the agent picker chooses.
  void startWithSorterPicked() {
    sys::forceDirectories(store.root() + "/agents/");
    kxtest::writeFileBytes(store.root() + "/agents/sorter.agent", "");
    start();
    pickers.push_back([](TfrmAgents& p) {
      p.lstAgents->setCurrentRow(0);
      return QDialog::Accepted;
    });
  }
  // The captions under an account's node of the tree (0 the first).
  QStringList treeAgents(int account) const {
    QStringList s;
    const QTreeWidgetItem* n = frm->treeMain->topLevelItem(0)->child(0)->child(account);
    for (int i = 0; i < n->childCount(); ++i) s << n->child(i)->text(0);
    return s;
  }
};

TEST_F(AgentsTabTest, ListsSelectsAttachesAndDetaches) {
  start();
  xbase::Cursor& agents = *frm->tables().TableAgents2;
  QStringList detached;
  modify = [&](TfrmModify& d) {
    EXPECT_EQ(listed(d.lstVAttachedAgents), (QStringList{"greeter", "filer"}));
    EXPECT_EQ(d.lstVAttachedAgents->headerItem()->text(0), "Attached Agents");

    d.attachAgent = [&] {
      auto c = xbase::Cursor::open(store.db, "Agents.dbf");
      c->insert();
      c->setString("UNIQUE_ID", "AT4");
      c->setString("LINK_ID", "N1");
      c->setString("AGENT", "newcomer");
      c->post();
    };
    d.detachAgent = [&] {
      detached << QString::fromStdString(agents.getString("UNIQUE_ID"));
      agents.remove();
    };
    QTest::mouseClick(d.btnDetatchAgent, Qt::LeftButton);  // nothing selected: nothing happens
    EXPECT_TRUE(detached.isEmpty());

    select(d.lstVAttachedAgents, 1);
    EXPECT_EQ(agents.getString("UNIQUE_ID"), "AT2");
    QTest::mouseClick(d.btnAttachAgent, Qt::LeftButton);
    EXPECT_EQ(listed(d.lstVAttachedAgents), (QStringList{"greeter", "filer", "newcomer"}));
    select(d.lstVAttachedAgents, 1);
    QTest::mouseClick(d.btnDetatchAgent, Qt::LeftButton);
    EXPECT_EQ(listed(d.lstVAttachedAgents), (QStringList{"greeter", "newcomer"}));
    return QDialog::Rejected;
  };
  frm->mnuPropertiesClick();
  EXPECT_EQ(detached, QStringList{"AT2"});
  EXPECT_EQ(dbfRows(store.db + "Agents.dbf", "UNIQUE_ID,AGENT"),
            (std::vector<std::string>{"AT1|greeter", "AT3|elsewhere", "AT4|newcomer"}));
}

// With the main window's own attach and detach: the picker's agent joins
// the list and the account's node in the tree; a confirmed detach removes
// the selected one from both at once.
TEST_F(AgentsTabTest, TheMainWindowsAttachAndDetachShowInTheListAndTheTree) {
  startWithSorterPicked();
  modify = [&](TfrmModify& d) {
    QTest::mouseClick(d.btnAttachAgent, Qt::LeftButton);
    EXPECT_EQ(listed(d.lstVAttachedAgents), (QStringList{"greeter", "filer", "sorter"}));
    EXPECT_EQ(treeAgents(0), (QStringList{"greeter", "filer", "sorter"}));

    select(d.lstVAttachedAgents, 0);
    dialogs.answers = {false, true};
    QTest::mouseClick(d.btnDetatchAgent, Qt::LeftButton);  // No
    EXPECT_EQ(listed(d.lstVAttachedAgents), (QStringList{"greeter", "filer", "sorter"}));
    select(d.lstVAttachedAgents, 0);
    QTest::mouseClick(d.btnDetatchAgent, Qt::LeftButton);  // Yes
    EXPECT_EQ(listed(d.lstVAttachedAgents), (QStringList{"filer", "sorter"}));
    EXPECT_EQ(treeAgents(0), (QStringList{"filer", "sorter"}));
    d.edtName->setText("Still Sales");
    return QDialog::Accepted;
  };
  frm->mnuPropertiesClick();
  EXPECT_EQ(dialogs.asked,
            QStringList(2, "Removal Confirmation|Are you sure you want to detatch this agent?"));
  EXPECT_EQ(dbfRows(store.db + "Agents.dbf", "LINK_ID,AGENT"),
            (std::vector<std::string>{"N2|elsewhere", "N1|filer", "N1|sorter"}));
  // The rebuilt tree moved no row under the dialog: OK wrote its account.
  EXPECT_EQ(dbfRows(store.db + "NODES.DBF", "UNIQUE_ID,NODE"),
            (std::vector<std::string>{"N1|Still Sales", "N2|Other"}));
}

// Whatever node the tree has selected meanwhile, an attach from the dialog
// shows its node under the dialog's own account.
TEST_F(AgentsTabTest, AttachShowsUnderTheDialogsAccountWhateverTheTreeSelects) {
  startWithSorterPicked();
  modify = [&](TfrmModify& d) {
    frm->treeMain->setCurrentItem(frm->treeMain->topLevelItem(0)->child(0)->child(1));
    QTest::mouseClick(d.btnAttachAgent, Qt::LeftButton);
    EXPECT_EQ(listed(d.lstVAttachedAgents), (QStringList{"greeter", "filer", "sorter"}));
    return QDialog::Rejected;
  };
  frm->mnuPropertiesClick();
  EXPECT_EQ(dbfRows(store.db + "Agents.dbf", "LINK_ID,AGENT"),
            (std::vector<std::string>{"N1|greeter", "N2|elsewhere", "N1|filer", "N1|sorter"}));
  EXPECT_EQ(treeAgents(0).join("|").toStdString(), "greeter|filer|sorter");
  EXPECT_EQ(treeAgents(1).join("|").toStdString(), "elsewhere");
}

}  // namespace
}  // namespace cfgman::testing
