// Re-indexing and compressing from the main window on a fixture store: rows
// deleted in the program are gone from the files afterwards (read back by
// dbfread), unique tags keep one entry per key, and a table that another
// process holds open stops the command there while the program goes on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include "../support/cfgman_app.h"
#include "../support/fixture_store.h"
#include "../support/scripted_dialogs.h"
#include "cfgman/accounts/main_window.h"
#include "cfgman/status/status_window.h"

namespace cfgman::testing {
namespace {

std::string run(const std::string& cmd, int* exitCode = nullptr) {
  std::string out;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  char buf[4096];
  for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = p ? ::pclose(p) : -1;
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// "live keys|number of deleted rows" of a table file, as dbfread sees it.
std::string fileRows(const std::string& path, const char* key = "UNIQUE_ID") {
  return run(std::string("/usr/bin/python3 -c \"import sys, dbfread; t = dbfread.DBF(sys.argv[1], "
                         "encoding='utf-8', load=True); print(','.join(r['") +
             key + "'] for r in t.records) + '|' + str(len(t.deleted)), end='')\" '" + path + "'");
}

// A second program holding a table open (shared) until release().
class Holder {
 public:
  Holder(const std::string& folder, const std::string& file) {
    if (::pipe(opened_) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only the parent writes to release_ and reads opened_: a parent that
      // dies leaves the child reading the end of its pipe, and it goes.
      ::close(release_[1]);
      ::close(opened_[0]);
      int code = 1;
      try {
        auto t = xbase::Cursor::open(folder, file);
        char c = 'o';
        if (::write(opened_[1], &c, 1) == 1 && ::read(release_[0], &c, 1) == 1) code = 0;
      } catch (...) {
      }
      ::_exit(code);
    }
    ::close(opened_[1]);
    ::close(release_[0]);
    char c;
    ok_ = ::read(opened_[0], &c, 1) == 1;
  }
  ~Holder() { release(); }
  bool ok() const { return ok_; }
  void release() {
    if (pid_ <= 0) return;
    if (::write(release_[1], "r", 1) != 1) ::kill(pid_, SIGKILL);
    ::close(release_[1]);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
    ::close(opened_[0]);
  }

 private:
  int opened_[2] = {-1, -1}, release_[2] = {-1, -1};
  pid_t pid_ = 0;
  bool ok_ = false;
};

class MaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.org("ORG1");
    store.folder("G1", "ORG1", "Sales");
    store.folder("G2", "ORG1", "Support");
    store.account("N1", "G1", "Box One");
    store.account("N2", "G1", "Box Two");
    store.account("N3", "G2", "Box Three");
    store.attach("AT1", "N3", "greeter");
    store.add("rules.dbf", {{"UNIQUE_ID", "R3"}, {"LINK_ID", "N3"}, {"RULE", "Control Restriction"}});
    store.writeIni();
  }
  void TearDown() override {
    if (frm) frm->close();
  }
  void start() {
    frm = std::make_unique<TfrmMain>();
    frm->animationPause = nullptr;
    frm->FormCreate();
    ASSERT_TRUE(frm->started());
    frm->setStatusWindow(&status);
  }
  QTreeWidgetItem* node(std::initializer_list<int> path) {
    QTreeWidgetItem* n = frm->treeMain->topLevelItem(0);
    for (int i : path) n = n->child(i);
    return n;
  }
  void markDeleted(const char* table, uint32_t recno) {
    auto c = xbase::Cursor::open(store.db, table);
    c->go(recno);
    c->remove();
  }
  std::string file(const char* name) const { return store.db + name; }

  // Runs the command while another program holds rules.dbf open, with Box
  // Three and then the node at `path` selected: the command reports the
  // engine's error and stops there (`stopped` checks the files), the window
  // goes on working on reopened cursors with its selection, and once the
  // table is free the command runs through (`finished`).
  void runWhileRulesHeld(QAction* TfrmMain::*command, std::initializer_list<int> path, const QString& caption,
                         const std::function<void()>& stopped, const std::function<void()>& finished) {
    // Started before the window opens its tables: a forked child would share
    // the window's open files, and with them their share modes.
    Holder holder(store.db, "rules.dbf");
    ASSERT_TRUE(holder.ok());
    start();
    frm->treeMain->setCurrentItem(node({1, 0}));
    frm->treeMain->setCurrentItem(node(path));

    (frm.get()->*command)->trigger();
    EXPECT_EQ(frm->feed().errorCount(), 1);
    ASSERT_FALSE(status.logLines().isEmpty());
    EXPECT_TRUE(status.logLines()[0].contains(" -- Error-")) << status.logLines()[0].toStdString();
    EXPECT_TRUE(status.logLines()[0].contains("rules.dbf")) << status.logLines()[0].toStdString();
    stopped();
    ASSERT_TRUE(frm->treeMain->currentItem());
    EXPECT_EQ(frm->treeMain->currentItem()->text(0), caption);
    EXPECT_EQ(frm->tables().TableNodes2->getString("UNIQUE_ID"), "N3");
    EXPECT_EQ(frm->tables().TableRules->count(), 1u);
    EXPECT_EQ(frm->tables().TableRules->getString("RULE"), "Control Restriction");
    EXPECT_EQ(node({1, 0})->child(0)->text(0), "greeter");

    holder.release();
    (frm.get()->*command)->trigger();
    EXPECT_EQ(frm->feed().errorCount(), 1);
    finished();
  }

  Application& application = app();
  FixtureStore store;
  ScriptedDialogs dialogs;
  TfrmStatus status;
  std::unique_ptr<TfrmMain> frm;
};

TEST_F(MaintenanceTest, CompressRemovesADeletedAccountFromTheFileAndKeepsTheSelectedAccount) {
  start();
  frm->treeMain->setCurrentItem(node({0, 0}));  // Box One
  dialogs.answers = {true};
  frm->Delete1Click();
  ASSERT_EQ(fileRows(file("NODES.DBF")), "N2,N3|1");

  frm->treeMain->setCurrentItem(node({1, 0}));  // Box Three, record 3
  // A database folder chosen in the preferences counts from the next start
  // only: the tables are maintained where they were opened.
  frm->DatabasePath = store.root() + "/not yet/";
  frm->Compress1->trigger();
  EXPECT_EQ(frm->feed().errorCount(), 0);
  EXPECT_EQ(fileRows(file("NODES.DBF")), "N2,N3|0");
  // The tree was built again: Box Three is record 2 now and still selected,
  // with the current account on it.
  ASSERT_TRUE(frm->treeMain->currentItem());
  EXPECT_EQ(frm->treeMain->currentItem()->text(0), "Box Three");
  EXPECT_EQ(frm->treeMain->currentItem()->data(0, TfrmMain::RecnoRole).toUInt(), 2u);
  EXPECT_EQ(frm->tables().TableNodes2->getString("UNIQUE_ID"), "N3");
  EXPECT_TRUE(frm->Delete1->isEnabled());

  // A later delete acts on the selected account, not on the row that used
  // to have its record number.
  dialogs.answers = {true};
  frm->Delete1Click();
  EXPECT_EQ(fileRows(file("NODES.DBF")), "N2|1");
}

TEST_F(MaintenanceTest, StartedFromAnotherTabTheSelectionCommandsStayOff) {
  start();
  frm->treeMain->setCurrentItem(node({1, 0}));
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  frm->ReIndex1->trigger();
  EXPECT_EQ(frm->feed().errorCount(), 0);
  EXPECT_FALSE(frm->Delete1->isEnabled());
  EXPECT_FALSE(frm->Properties1->isEnabled());
  EXPECT_EQ(frm->tables().TableNodes2->getString("UNIQUE_ID"), "N3") << "the current account is kept";
}

TEST_F(MaintenanceTest, ReindexBuildsEveryTagAndUniqueTagsHoldOneEntryPerKey) {
  struct Case {
    const char* table;
    const char* key;
    std::vector<std::string> tags;
    std::function<void()> addDuplicate;
  };
  const Case cases[] = {
      {"NODES.DBF", "UNIQUE_ID", {"UNIQUE_ID", "LINK_ID", "NODE"}, [&] { store.account("N2", "G2", "Copy"); }},
      {"Agents.dbf", "UNIQUE_ID", {"UNIQUE_ID", "LINK_ID", "AGENT"}, [&] { store.attach("AT1", "N1", "filer"); }},
      {"RECEIVED.DBF",
       "MESSAGE_ID",
       {"MESSAGE_ID", "LINK_ID", "FROM"},
       [&] {
         store.add("RECEIVED.DBF", {{"MESSAGE_ID", "20260101120000Hello"}, {"LINK_ID", "N1"}});
         store.add("RECEIVED.DBF", {{"MESSAGE_ID", "20260101120000Hello"}, {"LINK_ID", "N3"}});
       }},
  };
  // Each table starts with an index that lacks its last tag and whose key tag
  // is not unique, so it holds the duplicates.
  for (const Case& c : cases) {
    c.addDuplicate();
    auto x = xbase::Cursor::open(store.db, c.table, xbase::OpenMode::Exclusive);
    x->reindex(std::vector<xbase::TagDef>{{c.key, false}, {"LINK_ID", false}});
  }
  start();
  frm->ReIndex1->trigger();
  EXPECT_EQ(frm->feed().errorCount(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    auto t = xbase::Cursor::open(store.db, c.table);
    EXPECT_EQ(t->tagNames(), c.tags);
    const uint32_t rows = t->count();
    t->setOrder(c.key);
    EXPECT_EQ(t->count(), rows - 1) << "one entry per key";
    t->setOrder("LINK_ID");
    EXPECT_EQ(t->count(), rows);
  }
  int code = -1;
  const std::string out = run(std::string("'") + std::getenv("KARVIX_BIN_DIR") + "/karvix-db' check '" + store.db + "'", &code);
  EXPECT_EQ(code, 0) << out;
  // The tree still works on the rebuilt indexes.
  EXPECT_EQ(node({1, 0})->child(0)->text(0), "greeter");
}

TEST_F(MaintenanceTest, CompressStopsAtATableHeldByAnotherProgramAndTheProgramGoesOn) {
  store.add("sent.dbf", {{"UNIQUE_ID", "S1"}, {"LINK_ID", "N3"}});
  markDeleted("NODES.DBF", 1);
  markDeleted("sent.dbf", 1);
  runWhileRulesHeld(
      &TfrmMain::Compress1, {1, 0}, "Box Three",
      [&] {
        EXPECT_EQ(fileRows(file("NODES.DBF")), "N2,N3|0") << "the tables before it are done";
        EXPECT_EQ(fileRows(file("sent.dbf")), "|1") << "the ones after it are not";
      },
      [&] { EXPECT_EQ(fileRows(file("sent.dbf")), "|0"); });
}

TEST_F(MaintenanceTest, ReindexStopsAtATableHeldByAnotherProgramAndTheProgramGoesOn) {
  store.action("AC1", "AT1", "Auto-Reply Sent To: a@example.com", "09:15");
  const std::vector<std::string> nodeTags{"UNIQUE_ID", "LINK_ID", "NODE"}, agentTags{"UNIQUE_ID", "LINK_ID", "AGENT"};
  for (const char* table : {"NODES.DBF", "Agents.dbf"})
    xbase::Cursor::open(store.db, table, xbase::OpenMode::Exclusive)
        ->reindex(std::vector<xbase::TagDef>{{"UNIQUE_ID", true}, {"LINK_ID", false}});
  auto tags = [&](const char* table) { return xbase::Cursor::open(store.db, table)->tagNames(); };
  runWhileRulesHeld(
      &TfrmMain::ReIndex1, {1, 0, 0}, "greeter",
      [&] {
        EXPECT_EQ(tags("NODES.DBF"), nodeTags) << "the tables before it are done";
        EXPECT_NE(tags("Agents.dbf"), agentTags) << "the ones after it are not";
        ASSERT_EQ(frm->GridAgentHistory->rowCount(), 1) << "the history follows the reopened attachments";
        EXPECT_EQ(frm->GridAgentHistory->item(0, 0)->text(), "Auto-Reply Sent To: a@example.com");
      },
      [&] { EXPECT_EQ(tags("Agents.dbf"), agentTags); });
}

}  // namespace
}  // namespace cfgman::testing
