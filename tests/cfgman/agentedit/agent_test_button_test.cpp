// The "Test..." buttons of the agent wizard and the agent properties dialog,
// opened from the main window on a fixture store: the report window shows
// the verdict and the merged auto-reply of the entries as they stand in the
// dialog (not as saved), for the account of the tree's current node; the
// test changes no file and logs nothing; unreadable inputs show their error
// in the window.
#include <QFontInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "../support/cfgman_app.h"
#include "../support/fixture_store.h"
#include "agentedit_support.h"
#include "cfgman/accounts/main_window.h"
#include "cfgman/status/status_window.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/hook_recorder.h"

namespace cfgman::testing {
namespace {

namespace fs = std::filesystem;

// Every file and folder under `dir` with its size, change time and bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  // Maps each path relative to `dir` to a string that differs whenever the entry's size, change
  // time or contents differ. Two snapshots of the same tree compare equal only if nothing under it
  // was rewritten, added or removed.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    // Seconds and nanoseconds both go into the value, so rewriting a file with identical bytes
    // still changes its entry.
    std::string v = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
    // Only regular files add their bytes. Folders are compared by size and change time alone,
    // which still catches files added to or removed from them.
    if (e.is_regular_file()) v += "\n" + kxtest::readFileBytes(e.path().string());
    // The key is relative to `dir`, so the snapshot does not depend on where the fixture store is
    // rooted.
    out[fs::relative(e.path(), dir).string()] = v;
  }
  return out;
}

// The Subject uses the upper-case "ORDER" while the matching cases use the trigger value "order".
// The test therefore expects "contains" to ignore case.
const std::string kMessage =
    "From: Sales Desk <sales@example.com>\r\nTo: support@acme.example\r\nSubject: New ORDER 12\r\n"
    "Message-ID: <abc.123@example.com>\r\n\r\nHello,\r\nplease ship.\r\n";
const std::string kTemplate =
    "Subject: Thanks\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
    "Dear <<REPLYHEADER~FROMNAME>>,\r\nWe got: <<REPLYHEADER~SUBJECT>>\r\n"
    "Write to <<SYSTEM~CURRENTNODEADDRESS>>\r\n-- <<SYSTEM~CURRENTNODE>>\r\n";

// These are the report's account lines for the two NODES.DBF records made in SetUp: node id, name,
// address and SMTP server.
const char* kAccountOne = "Account: N1, Acme Support <support@acme.example>, SMTP server mail.acme.example\n";
const char* kAccountTwo = "Account: N2, Box Two <two@acme.example>, SMTP server smtp.two.example\n";
const char* kNoAccount = "Account: none given";

// What the report window showed.
struct Shown {
  // This counts how many report windows opened; the tests expect exactly one, or zero when the
  // picker is cancelled.
  int windows = 0;
  QString title, verdict;
  std::string report;
  bool readOnly = false;
  bool fixedPitch = false;
};

class AgentTestButtonTest : public ::testing::Test {
 protected:
  // The tree built here is root ORG1, then folder Sales, then Acme Support (N1) and Box Two (N2),
  // with the attachment Orders under N1. The tests reach these nodes as node({0,0}), node({0,1})
  // and node({0,0,0}).
  void SetUp() override {
    store.org("ORG1");
    store.folder("G1", "ORG1", "Sales");
    store.add("NODES.DBF", {{"UNIQUE_ID", "N1"}, {"LINK_ID", "G1"}, {"NODE", "Acme Support"},
                            {"ADDRESS", "support@acme.example"}, {"SMTPADDRES", "mail.acme.example"}});
    store.add("NODES.DBF", {{"UNIQUE_ID", "N2"}, {"LINK_ID", "G1"}, {"NODE", "Box Two"},
                            {"ADDRESS", "two@acme.example"}, {"SMTPADDRES", "smtp.two.example"}});
    store.attach("AT1", "N1", "Orders");
    // The settings file must exist before the main form is made, because FormCreate reads it.
    store.writeIni();
    sys::forceDirectories(store.root() + "/templates/");
    sys::forceDirectories(store.root() + "/inbox/");
    sys::forceDirectories(store.root() + "/agents/");
    // The template and message are written before any snapshot is taken, so they belong to the
    // "before" state that pressTest compares against.
    kxtest::writeFileBytes(templatePath(), kTemplate);
    kxtest::writeFileBytes(messagePath(), kMessage);

    frm = std::make_unique<TfrmMain>();
    frm->animationPause = nullptr;
    frm->FormCreate();
    frm->setStatusWindow(&status);
    // An ASSERT in SetUp stops the test, so no case runs against a main form that did not start.
    ASSERT_TRUE(frm->started());
    routes.install(dialogs);
    // The route records what the report window shows, then closes it itself. That ends its modal
    // run, so the test continues without a user.
    routes.agentTest = [this](TfrmAgentTest& t) {
      t.show();
      ++shown.windows;
      shown.title = t.windowTitle();
      shown.verdict = t.lblVerdict->text();
      shown.report = t.memoReport->toPlainText().toStdString();
      shown.readOnly = t.memoReport->isReadOnly();
      shown.fixedPitch = QFontInfo(t.memoReport->font()).fixedPitch();
      t.btnClose->click();
      return t.result();
    };
  }
  void TearDown() override { frm->close(); }

  std::string templatePath() const { return store.root() + "/templates/thanks.eml"; }
  std::string messagePath() const { return store.root() + "/inbox/order.eml"; }
  std::string agentPath(const std::string& name) const { return store.root() + "/agents/" + name + ".agent"; }

  // The tree node at `path` under the root ({} for the root itself).
  QTreeWidgetItem* node(std::initializer_list<int> path) {
    QTreeWidgetItem* n = frm->treeMain->topLevelItem(0);
    for (int i : path) n = n->child(i);
    return n;
  }
  // The properties dialog opens for the selected row of the agents list. Clearing first makes
  // `name` the only selection.
  void selectAgent(const QString& name) {
    frm->lstVAgents->clear();
    (new QTreeWidgetItem(frm->lstVAgents, {name}))->setSelected(true);
  }
  // An agent file whose one trigger looks for `value` in the Subject and
  // whose one action is the auto-reply.
  void writeAgent(const std::string& name, const std::string& value) {
    store::saveMessageAgent(agentPath(name), store::AgentFile{"MESSAGE",
                                                              {{"Subject", "contains", value}},
                                                              {{"AUTO-REPLY", templatePath(), ""}}});
  }
  // Presses `button` with `answer` in the file picker and checks that the
  // press changed no file and logged nothing.
  void pressTest(QAbstractButton* button, std::optional<QString> answer) {
    const auto before = snapshot(store.root());
    const QStringList logBefore = status.logLines();
    // The answer is queued for the next file-picker request. std::nullopt stands for Cancel, as
    // CancelInThePickerShowsNoWindow uses it.
    picker.answers.push_back(answer);
    button->click();
    // Both checks run after the whole click, including the report window that the agentTest route
    // opened and closed.
    EXPECT_EQ(snapshot(store.root()), before);
    EXPECT_EQ(status.logLines(), logBefore);
  }
  // The properties dialog of agent `name` (its file holds `onDisk` as the
  // trigger value), `edit` run in it, then Test with `answer`, then Cancel.
  void testInProperties(const std::string& name, const std::string& onDisk,
                        std::function<void(TfrmAgentProperties&)> edit, std::optional<QString> answer) {
    writeAgent(name, onDisk);
    // The bytes are read before the dialog opens, so the check after Cancel proves the dialog's
    // edits were never saved.
    const std::string file = kxtest::readFileBytes(agentPath(name));
    selectAgent(QString::fromStdString(name));
    // Capturing by reference is sound here because the route runs inside btnAgentsModifyClick
    // below, while `edit` and `answer` are still alive.
    routes.properties = [&](TfrmAgentProperties& p) {
      p.show();
      if (edit) edit(p);
      pressTest(p.btnTest, answer);
      p.btnCancel->click();
      return p.result();
    };
    frm->btnAgentsModifyClick();
    // The Test button used the dialog's entries, yet the file keeps what writeAgent put there.
    EXPECT_EQ(kxtest::readFileBytes(agentPath(name)), file);
  }

  Application& application = app();
  // The clock is fixed, so any time the code reads is the same on every run.
  sys::ScopedClock clock{sys::DateTime::fromParts(2026, 3, 4, 13, 5, 6)};
  FixtureStore store;
  ScriptedDialogs dialogs;
  ScriptedPicker picker;
  DialogRoutes routes;
  sys::HookRecorder hooks;
  TfrmStatus status;
  std::unique_ptr<TfrmMain> frm;
  Shown shown;
};

void expectLines(const std::string& text, std::initializer_list<std::string> lines) {
  // This checks each line by substring search, not by position or order. A failure prints the
  // missing line and then the whole report after "---".
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
}

TEST_F(AgentTestButtonTest, BothDialogsShowTheVerdictAndTheMergedReplyOfWhatTheyHold) {
  struct Case {
    const char* name;
    bool wizard;
    const char* value;  // the trigger value in the dialog: the Subject is "New ORDER 12"
    bool acts;
  };
  const Case cases[] = {
      {"wizard, trigger matches", true, "order", true},
      {"wizard, trigger does not match", true, "refund", false},
      {"properties, edited to match", false, "order", true},
      {"properties, edited not to match", false, "refund", false},
  };
  // Every case runs with Acme Support current, so the report must show account N1 and its SMTP
  // server.
  frm->treeMain->setCurrentItem(node({0, 0}));  // Acme Support
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown = {};
    dialogs.asked.clear();
    // One scripted answer is queued for the trigger dialog, filling in the case's value. The
    // wizard's Add and the properties' Edit both consume it.
    routes.triggers = {triggerOk("Subject", "contains", c.value)};
    std::string agentName;
    if (c.wizard) {
      // A wizard that is not yet finished has no name, so the report is expected to show "(new
      // agent)".
      agentName = "(new agent)";
      routes.actions = {actionOk("Auto-Reply", [this](TfrmAction& a) {
        a.edtReplyPath->setText(QString::fromStdString(templatePath()));
      })};
      routes.wizard = [&](TfrmNewAgent& w) {
        w.show();
        EXPECT_FALSE(w.btnTest->isVisible());  // not on the introduction
        w.next();
        w.btnAddTrigger->click();
        w.next();
        w.btnAddAction->click();
        EXPECT_TRUE(w.btnTest->isVisible());
        EXPECT_EQ(w.btnTest->text(), "Test...");
        // Test is pressed on the action page, after one trigger and one action have been added.
        pressTest(w.btnTest, QString::fromStdString(messagePath()));
        w.EPWizard1CancelClick();
        return w.result();
      };
      frm->A1Click();
      // The wizard was cancelled after the test, so the agents folder must still be empty.
      EXPECT_TRUE(sys::listFiles(store.root() + "/agents/", "*").empty());
    } else {
      // The file holds the other value: the test must use the dialog's.
      agentName = std::string("Orders ") + (c.acts ? "a" : "b");
      testInProperties(agentName, c.acts ? "refund" : "order",
                       [](TfrmAgentProperties& p) {
                         EXPECT_EQ(p.btnTest->text(), "Test...");
                         // Editing the selected trigger runs the scripted trigger dialog queued
                         // above, which replaces the entry's value in the dialog only.
                         p.lstVTriggers->topLevelItem(0)->setSelected(true);
                         p.MenuItem2->trigger();
                       },
                       QString::fromStdString(messagePath()));
    }
    // The failure message lists the modals that opened and the number of picker requests, which
    // shows where the flow stopped.
    ASSERT_EQ(shown.windows, 1) << dialogs.modals.join(",").toStdString() << " picks " << picker.requests.size();
    EXPECT_EQ(shown.title, "Agent Test");
    EXPECT_EQ(shown.verdict, c.acts ? kWouldActVerdict : kWouldNotActVerdict);
    EXPECT_TRUE(shown.readOnly);
    EXPECT_TRUE(shown.fixedPitch);
    EXPECT_TRUE(dialogs.asked.isEmpty()) << dialogs.asked.join(";").toStdString();
    // The line is numbered from 1, followed by the case's value and then the verdict.
    const std::string trigger = std::string("  1. If the Subject contains ") + c.value + ": ";
    expectLines(shown.report, {"Agent: " + agentName + " (type MESSAGE)\n", kAccountOne,
                               "  Subject: New ORDER 12\n", trigger + (c.acts ? "TRUE\n" : "FALSE\n")});
    if (c.acts) {
      // The SMTP server comes from account N1. The To line comes from the message's From header,
      // with display name and address.
      expectLines(shown.report, {"     would send the auto-reply through the SMTP server mail.acme.example\n",
                                 "       To: Sales Desk <sales@example.com>\n", "         Dear Sales Desk,\n",
                                 "         We got: New ORDER 12\n", "         Write to support@acme.example\n",
                                 "         -- Acme Support\n", "Result: the agent would act.\n"});
    } else {
      expectLines(shown.report, {"Not every verdict is TRUE: no action runs.\n", "Result: the agent would not act.\n"});
      EXPECT_EQ(shown.report.find("would send"), std::string::npos) << shown.report;
    }
  }
  // Nothing was sent, started or played by the tests themselves.
  for (const std::string& e : hooks.events) EXPECT_EQ(e.rfind("start", 0), std::string::npos) << e;
}

TEST_F(AgentTestButtonTest, TheAccountIsTheOneOfTheTreesCurrentNode) {
  struct Case {
    const char* name;
    std::vector<int> path;  // empty with `none`: no current node
    bool none;
    std::string account;    // the report's account line
    std::string signature;  // the merged SYSTEM~CURRENTNODE line
  };
  const Case cases[] = {
      {"first account", {0, 0}, false, kAccountOne, "         -- Acme Support\n"},
      {"its attachment", {0, 0, 0}, false, kAccountOne, "         -- Acme Support\n"},
      {"second account", {0, 1}, false, kAccountTwo, "         -- Box Two\n"},
      {"a folder", {0}, false, kNoAccount, "         -- <no value provided>\n"},
      {"the root", {}, false, kNoAccount, "         -- <no value provided>\n"},
      {"no current node", {}, true, kNoAccount, "         -- <no value provided>\n"},
  };
  // This checks the fixture tree shape before the paths in the cases are trusted.
  ASSERT_EQ(node({0, 0, 0})->text(0), "Orders");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown = {};
    QTreeWidgetItem* n = frm->treeMain->topLevelItem(0);
    for (int i : c.path) n = n->child(i);
    // Clearing the current item covers the case where no node is selected at all.
    frm->treeMain->setCurrentItem(c.none ? nullptr : n);
    // The same "Orders" file is rewritten on each pass with a value that matches, so only the
    // account part of the report varies.
    testInProperties("Orders", "order", {}, QString::fromStdString(messagePath()));
    ASSERT_EQ(shown.windows, 1) << dialogs.modals.join(",").toStdString() << " picks " << picker.requests.size();
    EXPECT_EQ(shown.verdict, kWouldActVerdict);
    expectLines(shown.report, {c.account, c.signature});
  }
}

TEST_F(AgentTestButtonTest, AnotherDatabaseFolderInTheSettingsDoesNotChangeTheAccount) {
  // The preferences have named another database folder, whose NODES.DBF
  // holds another account at the same record number; the tree still shows
  // the tables opened at start.
  const std::string other = store.root() + "/db2/";
  // The second store gets a single NODES.DBF record with a different id and name, so a lookup by
  // record number there would show Elsewhere instead of Acme Support.
  sys::forceDirectories(other);
  store::createStore(other);
  {
    auto nodes = xbase::Cursor::open(other, "NODES.DBF");
    nodes->insert();
    for (const auto& [column, value] : {std::pair{"UNIQUE_ID", "N9"}, std::pair{"NODE", "Elsewhere"}})
      nodes->setString(column, value);
    nodes->post();
  }
  // Only the folder setting changes. The tree and the tables opened at start stay as they were.
  frm->DatabasePath = other;
  frm->treeMain->setCurrentItem(node({0, 0}));
  testInProperties("Orders", "order", {}, QString::fromStdString(messagePath()));
  ASSERT_EQ(shown.windows, 1);
  // The report must still name N1 and merge its node name.
  expectLines(shown.report, {kAccountOne, "         -- Acme Support\n"});
}

TEST_F(AgentTestButtonTest, UnreadableInputsShowTheirErrorInTheWindow) {
  struct Case {
    const char* name;
    std::string message;
    bool deleteSecondAccount;
    std::string error;
  };
  // Both paths are handed to the picker as the chosen message. One does not exist and the other is
  // a folder.
  const std::string missing = store.root() + "/inbox/none.eml";
  const std::string folder = store.root() + "/inbox";
  const Case cases[] = {
      {"missing file", missing, false, "The message file " + missing + " does not exist or is not a file."},
      {"a folder", folder, false, "The message file " + folder + " does not exist or is not a file."},
      {"account deleted after it was shown", messagePath(), true,
       "The account Box Two selected in the tree has been deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown = {};
    dialogs.asked.clear();
    // Box Two is made current first, so in the third case the tree still shows a node whose record
    // is then removed.
    frm->treeMain->setCurrentItem(node({0, 1}));
    if (c.deleteSecondAccount) {
      // Record 2 is N2, the second record added in SetUp. It is removed in the open table, while
      // the tree keeps the node it built at start.
      auto nodes = xbase::Cursor::open(store.db, "NODES.DBF");
      nodes->go(2);
      nodes->remove();
    }
    testInProperties("Orders", "order", {}, QString::fromStdString(c.message));
    ASSERT_EQ(shown.windows, 1) << dialogs.modals.join(",").toStdString() << " picks " << picker.requests.size();
    EXPECT_EQ(shown.title, "Agent Test");
    // With an unreadable input the window still opens, but with the "not tested" verdict, the
    // error text, and no Result line.
    EXPECT_EQ(shown.verdict, kNotTestedVerdict);
    EXPECT_NE(shown.report.find(c.error), std::string::npos) << shown.report;
    EXPECT_EQ(shown.report.find("Result:"), std::string::npos) << shown.report;
    EXPECT_TRUE(dialogs.asked.isEmpty()) << dialogs.asked.join(";").toStdString();
  }
}

TEST_F(AgentTestButtonTest, CancelInThePickerShowsNoWindow) {
  // A cancelled picker must abort the test before any report window is made.
  testInProperties("Orders", "order", {}, std::nullopt);
  ASSERT_EQ(picker.requests.size(), 1u);
  // This checks that the picker offers .eml message files.
  EXPECT_TRUE(picker.requests[0].filter.contains("*.eml"));
  EXPECT_EQ(shown.windows, 0);
  EXPECT_FALSE(dialogs.modals.contains("cfgman::TfrmAgentTest"));
}

}  // namespace
}  // namespace cfgman::testing
