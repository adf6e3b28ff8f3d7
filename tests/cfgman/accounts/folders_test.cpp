// New folder, rename in the tree and delete, with every question and refusal,
// on a fixture store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <QLineEdit>
#include <QTest>

#include "../support/cfgman_app.h"
#include "../support/fixture_store.h"
#include "../support/scripted_dialogs.h"
#include "cfgman/accounts/main_window.h"
#include "cfgman/accounts/new_group_dialog.h"
#include "cfgman/status/status_window.h"
#include "platform/system/clock.h"
#include "platform/system/hook_recorder.h"
#include "platform/xbase/lock.h"

namespace cfgman::testing {
namespace {

class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.org("ORG1");
    store.folder("G1", "ORG1", "Sales");
    store.folder("G2", "ORG1", "Admin");
    store.account("N1", "G1", "Box One");
    store.account("N2", "G1", "Box Two");
    store.account("N3", "G1", "Box Three");
    store.attach("AT1", "N1", "greeter");
    store.writeIni();
    frm = std::make_unique<TfrmMain>();
    frm->animationPause = nullptr;
    frm->FormCreate();
    frm->setStatusWindow(&status);
  }
  void TearDown() override { frm->close(); }
  QTreeWidgetItem* node(std::initializer_list<int> path) {
    QTreeWidgetItem* n = frm->treeMain->topLevelItem(0);
    for (int i : path) n = n->child(i);
    return n;
  }
  // Starts the in-place edit of the node through File > Rename and types
  // the text into its editor (none: the edit did not start).
  QLineEdit* startRename(QTreeWidgetItem* n, const QString& text) {
    frm->treeMain->setCurrentItem(n);
    frm->Rename1->trigger();
    auto* editor = frm->treeMain->viewport()->findChild<QLineEdit*>();
    if (editor) editor->setText(text);
    return editor;
  }
  // Enter ends the edit; the delegate commits the text from the event loop.
  static void pressEnter(QLineEdit* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QStringList column(const char* table, const char* col) {
    QStringList out;
    auto c = xbase::Cursor::open(store.db, table);
    for (c->first(); !c->eof(); c->next()) out << QString::fromStdString(c->getString(col));
    return out;
  }

  Application& application = app();
  sys::ScopedClock clock{sys::DateTime::fromParts(2026, 3, 4, 13, 5, 6)};
  FixtureStore store;
  ScriptedDialogs dialogs;
  sys::HookRecorder hooks;
  TfrmStatus status;
  std::unique_ptr<TfrmMain> frm;
};

TEST_F(FoldersTest, NewFolderKeysAndRows) {
  struct Case {
    const char* typed;
    const char* key;
  };
  const Case cases[] = {{"Support", "20260304130506Su"}, {"X", "20260304130506X"}, {"", "20260304130506"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string typed = c.typed;
    dialogs.fill = [typed](QDialog& d) {
      dynamic_cast<TfrmNewGroup&>(d).edtGroupName->setText(QString::fromStdString(typed));
      return QDialog::Accepted;
    };
    frm->Position1->trigger();
    auto g = xbase::Cursor::open(store.db, "GROUPS.DBF");
    g->go(g->count());
    EXPECT_EQ(g->getString("UNIQUE_ID"), c.key);
    EXPECT_EQ(g->getString("LINK_ID"), "ORG1");
    EXPECT_EQ(g->getString("GROUP"), typed);
    EXPECT_EQ(g->getString("NOTES"), typed);
    EXPECT_EQ(g->getDate("CREATEON").year, 2026);
    EXPECT_EQ(g->getString("KEY1"), "");
  }
  EXPECT_EQ(frm->treeMain->topLevelItem(0)->childCount(), 5);
  dialogs.fill = [](QDialog&) { return QDialog::Rejected; };
  frm->Position1Click();
  EXPECT_EQ(column("GROUPS.DBF", "GROUP").size(), 5);
}

TEST_F(FoldersTest, RenameStoresTheNewCaptionAndLogs) {
  frm->show();
  struct Case {
    std::vector<int> path;
    const char* text;
    const char* table;
    const char* col;
    const char* log;
  };
  const Case cases[] = {
      {{0, 1}, "Box 2", "NODES.DBF", "NODE", "Node renamed from Box Two to Box 2"},
      {{1}, "Office", "GROUPS.DBF", "GROUP", "Group renamed from Admin to Office"},
      {{0, 1}, "Box 2", "NODES.DBF", "NODE", "Node renamed from Box 2 to Box 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    QTreeWidgetItem* n = frm->treeMain->topLevelItem(0);
    for (int i : c.path) n = n->child(i);
    const qsizetype logged = status.logLines().size();
    QLineEdit* editor = startRename(n, c.text);
    ASSERT_NE(editor, nullptr);
    pressEnter(editor);
    EXPECT_TRUE(column(c.table, c.col).contains(c.text));
    EXPECT_EQ(frm->StatusPanel1->text().toStdString(), c.log);
    EXPECT_EQ(status.logLines().size(), logged + 1);  // stored and logged once
    EXPECT_EQ(n->text(0), c.text);
  }
  // Escape changes nothing.
  QLineEdit* editor = startRename(node({0, 0}), "Ignored");
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_FALSE(column("NODES.DBF", "NODE").contains("Ignored"));
}

// An edit ended by clicking another node is committed by the tree itself,
// not through Enter: the row of the edited node takes the caption, the
// clicked one keeps its own.
TEST_F(FoldersTest, RenameEndedByClickingAnotherNodeStoresTheEditedRow) {
  frm->show();
  QLineEdit* editor = startRename(node({0, 1}), "Box 2");
  ASSERT_NE(editor, nullptr);
  const QRect other = frm->treeMain->visualItemRect(node({0, 2}));
  QTest::mouseClick(frm->treeMain->viewport(), Qt::LeftButton, {}, other.center());
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_EQ(column("NODES.DBF", "NODE").join("|").toStdString(), "Box One|Box 2|Box Three");
  EXPECT_EQ(frm->StatusPanel1->text().toStdString(), "Node renamed from Box Two to Box 2");
  EXPECT_EQ(frm->treeMain->currentItem(), node({0, 2}));

  // The next edit, ended with Enter and no change, is stored and logged once.
  const qsizetype logged = status.logLines().size();
  editor = startRename(node({0, 2}), "Box Three");
  ASSERT_NE(editor, nullptr);
  pressEnter(editor);
  EXPECT_EQ(frm->StatusPanel1->text().toStdString(), "Node renamed from Box Three to Box Three");
  EXPECT_EQ(status.logLines().size(), logged + 1);
}

// A rename that cannot be stored (another program holds the row) is
// reported; the node shows the stored name again and the account cursor
// holds no unfinished change that a later move would write, or that would
// keep it from following the selection.
TEST_F(FoldersTest, RenameThatCannotBeStoredIsReportedAndLeavesNothingPending) {
  frm->show();
  const int other = ::open((store.db + "NODES.DBF").c_str(), O_RDWR);
  ASSERT_TRUE(xbase::lockBytes(other, 0x7FFFFFFE - 2, 1, true, false));  // N2's row
  xbase::setRecordLockTimeout(0);
  QLineEdit* editor = startRename(node({0, 1}), "Box 2");
  ASSERT_NE(editor, nullptr);
  pressEnter(editor);
  xbase::setRecordLockTimeout(2000);
  ::close(other);

  EXPECT_NE(status.lblLastError->text().indexOf("locked"), -1)
      << status.lblLastError->text().toStdString();
  EXPECT_EQ(node({0, 1})->text(0), "Box Two");
  frm->treeMain->setCurrentItem(node({0, 2}));
  EXPECT_EQ(frm->tables().TableNodes2->getString("UNIQUE_ID"), "N3");
  EXPECT_EQ(column("NODES.DBF", "NODE").join("|").toStdString(), "Box One|Box Two|Box Three");
}

TEST_F(FoldersTest, DeleteAsksAndRefusesAsItShould) {
  struct Case {
    const char* name;
    std::vector<int> path;  // empty with select=false: no selection
    bool select;
    std::deque<bool> answers;
    QStringList asked;
    QStringList groupsAfter;
    QStringList nodesAfter;
  };
  const QStringList allGroups{"Sales", "Admin"};
  const QStringList allNodes{"Box One", "Box Two", "Box Three"};
  const Case cases[] = {
      {"nothing selected", {}, false, {}, {"message|Nothing Selected to delete"}, allGroups, allNodes},
      {"root", {}, true, {}, {}, allGroups, allNodes},
      {"attachment", {0, 0, 0}, true, {}, {}, allGroups, allNodes},
      {"account no", {0, 1}, true, {false},
       {" Delete Confirmation|Are you sure you want to delete this account?"}, allGroups, allNodes},
      {"folder with accounts no", {0}, true, {false},
       {"Delete Confirmation|WARNING THIS GROUP HAS ACCOUNTS: Are you sure you want to delete this group and "
        "all accounts inside it?"},
       allGroups, allNodes},
      {"account yes", {0, 1}, true, {true},
       {" Delete Confirmation|Are you sure you want to delete this account?"}, allGroups,
       {"Box One", "Box Three"}},
      {"empty folder no", {1}, true, {false},
       {" Delete Confirmation|Are you sure you want to delete this group?"}, allGroups,
       {"Box One", "Box Three"}},
      {"folder with accounts yes", {0}, true, {true},
       {"Delete Confirmation|WARNING THIS GROUP HAS ACCOUNTS: Are you sure you want to delete this group and "
        "all accounts inside it?"},
       {"Admin"}, {}},
      {"only folder", {0}, true, {true},
       {"message|Unable to delete this folder, you must have at least one root folder."}, {"Admin"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.asked.clear();
    dialogs.answers = c.answers;
    frm->treeMain->setCurrentItem(nullptr);
    if (c.select) {
      QTreeWidgetItem* n = frm->treeMain->topLevelItem(0);
      for (int i : c.path) n = n->child(i);
      frm->treeMain->setCurrentItem(n);
    }
    frm->Delete1Click();
    EXPECT_EQ(dialogs.asked, c.asked);
    EXPECT_EQ(column("GROUPS.DBF", "GROUP"), c.groupsAfter);
    EXPECT_EQ(column("NODES.DBF", "NODE"), c.nodesAfter);
  }
  // Attachments and the tree: the deleted folder's accounts are gone from
  // the tree, their attachment rows stay.
  EXPECT_EQ(column("Agents.dbf", "AGENT"), QStringList{"greeter"});
  EXPECT_EQ(frm->treeMain->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(node({0})->text(0), "Admin");
}

}  // namespace
}  // namespace cfgman::testing
