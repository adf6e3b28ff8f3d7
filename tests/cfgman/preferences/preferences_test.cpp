// The preferences dialog run from the main window on a fixture store: what
// it shows from the settings file and the window, and what OK writes to
// karvix.ini (read back with the profile functions) and into the window.
#include <gtest/gtest.h>

#include "../support/cfgman_app.h"
#include "../support/fixture_store.h"
#include "../support/scripted_dialogs.h"
#include "cfgman/accounts/main_window.h"
#include "cfgman/preferences/folder_picker.h"
#include "cfgman/preferences/pref_dialog.h"
#include "platform/profile/profile.h"

namespace cfgman::testing {
namespace {

using Answer = OperatorDialogs::Answer;

// Each test calls start() itself, so it can first change the settings file or set a dial-up entry
// source that the window and its dialog will then read.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.org("ORG1");
    store.writeIni(extraIni);
  }
  void TearDown() override {
    // A test may set a dial-up entry source, so it is reset here so that it does not leak into the
    // next test.
    dialup::setEntrySource(nullptr);
    if (frm) frm->close();
  }
  void start() {
    frm = std::make_unique<TfrmMain>();
    frm->FormCreate();
    ASSERT_TRUE(frm->started());
  }
  // Runs the command; `edit` fills the dialog, which then ends with OK
  // (or Cancel when `ok` is false). Returns what the dialog showed.
  struct Shown {
    QStringList entries;
    QString selected;
    ConnectMethod method = ConnectMethod::Lan;
    bool listEnabled = false;
    bool sounds = false;
    QStringList folders;
  };
  // The returned Shown is only filled if the dialog runs and calls `fill` inside trigger(),
  // because `s` is captured by reference and read after trigger() returns.
  Shown run(const std::function<void(TfrmPref&)>& edit = nullptr, bool ok = true) {
    Shown s;
    dialogs.fill = [&](QDialog& d) {
      // The reference dynamic_cast throws std::bad_cast if the command opens any dialog other than
      // TfrmPref.
      auto& p = dynamic_cast<TfrmPref&>(d);
      for (int i = 0; i < p.RASComboBox->count(); ++i) s.entries << p.RASComboBox->itemText(i);
      s.selected = p.RASComboBox->currentIndex() < 0 ? "<none>" : p.RASComboBox->currentText();
      s.method = p.method();
      // The list counts as on only when both the combo box and its label are enabled, so the
      // buttons must switch both together.
      s.listEnabled = p.RASComboBox->isEnabled() && p.lblRAS->isEnabled();
      s.sounds = p.chkDisableSounds->isChecked();
      s.folders = {p.edtMessagesPath->text(), p.edtAgentsPath->text(), p.edtDatabases->text(),
                   p.edtTemplates->text()};
      // The edits run after every shown value is recorded, so Shown reports what the dialog opened
      // with, not what the test typed.
      if (edit) edit(p);
      // Accepted stands for OK and Rejected for Cancel.
      return ok ? QDialog::Accepted : QDialog::Rejected;
    };
    frm->Preferences1->trigger();
    return s;
  }
  std::string ini(const char* section, const char* key) {
    // The "<missing>" default tells an absent key apart from one written as empty, as in the
    // dial-up service checks.
    return profile::readString(store.ini(), section, key, "<missing>");
  }
  std::string root() const { return store.root(); }

  std::string extraIni;
  Application& application = app();
  FixtureStore store;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfrmMain> frm;
};

// With no entry source, the list holds only "None". Choosing it with dial-up set brings one
// message, and OK still writes the method and the other settings.
TEST_F(PreferencesTest, WithoutDialUpEntriesNoneIsRefusedAndTheServiceIsWrittenEmpty) {
  start();
  const Shown shown = run([](TfrmPref& p) {
    p.optDUN->click();
    p.RASComboBox->setCurrentIndex(0);
  });
  EXPECT_EQ(shown.entries, QStringList{"None"});
  EXPECT_EQ(shown.selected, "<none>");
  // ScriptedDialogs records each dialog as "kind|text", in the order shown.
  EXPECT_EQ(dialogs.asked, QStringList{"message|'None' is not a dial-up entry of this system"});
  EXPECT_EQ(frm->agRas1.entryName(), "");
  EXPECT_EQ(ini("RAS", "Service"), "");
  EXPECT_EQ(ini("Connect", "Method"), "RAS");
  EXPECT_EQ(ini("Misc", "SoundsDisabled"), "0") << "the other settings are still written";
}

TEST_F(PreferencesTest, AChosenEntryIsStoredAndShownSelectedNextTime) {
  // The list shows "None" first, then the source's entries in the order the source gives them.
  dialup::setEntrySource([] { return std::vector<std::string>{"Office", "Home"}; });
  start();
  const Shown first = run([](TfrmPref& p) {
    p.optDUN->click();
    p.RASComboBox->setCurrentText("Home");
  });
  EXPECT_EQ(first.entries, (QStringList{"None", "Office", "Home"}));
  EXPECT_EQ(ini("RAS", "Service"), "Home");
  EXPECT_EQ(frm->agRas1.entryName(), "Home");
  // Cancel is used here only to see what a second opening shows, since a cancelled dialog stores
  // nothing.
  const Shown second = run(nullptr, false);
  EXPECT_EQ(second.selected, "Home");
  EXPECT_EQ(second.method, ConnectMethod::Ras);
  EXPECT_TRUE(second.listEnabled);
  EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(PreferencesTest, StoredMethodChecksItsButtonAndTheListFollowsTheDialUpButton) {
  struct Case {
    const char* stored;
    ConnectMethod shown;
  };
  // Lower-case "lan" and "ras" still match their buttons. An unknown value such as "modem" falls
  // back to LAN, and so does a missing key.
  const Case cases[] = {{"lan", ConnectMethod::Lan},      {"Manual", ConnectMethod::Manual},
                        {"ras", ConnectMethod::Ras},      {"modem", ConnectMethod::Lan},
                        {nullptr, ConnectMethod::Lan}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "missing");
    if (c.stored) {
      // The file changes after start(), yet each dialog shows the new method, so the method is
      // read when the dialog opens.
      profile::writeString(store.ini(), "Connect", "Method", c.stored);
    } else {
      profile::eraseKey(store.ini(), "Connect", "Method");
    }
    const Shown s = run(nullptr, false);
    EXPECT_EQ(s.method, c.shown);
    EXPECT_EQ(s.listEnabled, c.shown == ConnectMethod::Ras);
  }
  // Clicking the buttons switches the list on and off.
  TfrmPref pref;
  pref.show();
  EXPECT_FALSE(pref.RASComboBox->isEnabled());
  pref.optDUN->click();
  EXPECT_TRUE(pref.RASComboBox->isEnabled() && pref.lblRAS->isEnabled());
  pref.optManual->click();
  EXPECT_FALSE(pref.RASComboBox->isEnabled() || pref.lblRAS->isEnabled());
}

TEST_F(PreferencesTest, ChangingOnlyTheTemplatesFolderWritesAllFourFoldersAndAsksNothing) {
  start();
  // The window has read its folders; the file forgets three of them.
  for (const char* key : {"Messages", "Agents", "DataBase"}) profile::eraseKey(store.ini(), "Folders", key);
  const std::string templates = root() + "/other templates/";
  const Shown shown = run([&](TfrmPref& p) { p.edtTemplates->setText(QString::fromStdString(templates)); });
  const QStringList before = {QString::fromStdString(root() + "/messages/"),
                              QString::fromStdString(root() + "/agents/"), QString::fromStdString(store.db),
                              QString::fromStdString(root() + "/templates/")};
  EXPECT_EQ(shown.folders, before);
  EXPECT_TRUE(dialogs.asked.isEmpty());
  EXPECT_EQ(ini("Folders", "Messages"), root() + "/messages/");
  EXPECT_EQ(ini("Folders", "Agents"), root() + "/agents/");
  EXPECT_EQ(ini("Folders", "DataBase"), store.db);
  EXPECT_EQ(ini("Folders", "Templates"), templates);
  EXPECT_EQ(frm->TemplatesPath, templates);
  // The method is written in upper case ("LAN"), even though mixed case is accepted when it is
  // read.
  EXPECT_EQ(ini("Connect", "Method"), "LAN");
  EXPECT_EQ(ini("RAS", "Service"), "<missing>") << "written only with dial-up";
}

TEST_F(PreferencesTest, TheMessagesPathQuestionDecidesWhichPathIsStored) {
  struct Case {
    Answer answer;
    bool kept;  // the new path is stored
  };
  // Only Yes keeps the new path. No and Cancel both restore the old one and show a second message.
  const Case cases[] = {{Answer::Yes, true}, {Answer::No, false}, {Answer::Cancel, false}};
  start();
  const std::string old = root() + "/messages/";
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    // Each answer gets its own folders, so a value stored by an earlier case cannot pass a later
    // one.
    const std::string fresh = root() + "/mail" + std::to_string(int(c.answer)) + "/";
    const std::string agents = root() + "/agents" + std::to_string(int(c.answer)) + "/";
    dialogs.asked.clear();
    dialogs.choices = {c.answer};
    run([&](TfrmPref& p) {
      p.edtMessagesPath->setText(QString::fromStdString(fresh));
      p.edtAgentsPath->setText(QString::fromStdString(agents));
      p.chkDisableSounds->setChecked(true);
    });
    QStringList expected = {QString::fromStdString(
        "Confirm|You have selected a new messages path.  Are you sure you want to store messages in " + fresh + "?")};
    if (!c.kept) expected << "message|Your messages path has been restored to the previous setting.";
    EXPECT_EQ(dialogs.asked, expected);
    EXPECT_EQ(ini("Folders", "Messages"), c.kept ? fresh : old);
    EXPECT_EQ(frm->MessagesPath, c.kept ? fresh : old);
    EXPECT_EQ(ini("Folders", "Agents"), agents) << "the other folders are written all the same";
    EXPECT_EQ(frm->AgentsPath, agents);
    EXPECT_EQ(ini("Misc", "SoundsDisabled"), "1");
    if (c.kept) {
      // Back to the old one for the next case.
      dialogs.choices = {Answer::Yes};
      run([&](TfrmPref& p) { p.edtMessagesPath->setText(QString::fromStdString(old)); });
    }
  }
}

TEST_F(PreferencesTest, AnEmptiedFolderBoxKeepsItsFolderAndTheRestIsStored) {
  struct Case {
    const char* key;
    // The member pointers let one loop pair each dialog box with the window path it fills and with
    // its settings key.
    QLineEdit* TfrmPref::*box;
    std::string TfrmMain::*path;
    const char* message;
  };
  const Case cases[] = {
      {"Messages", &TfrmPref::edtMessagesPath, &TfrmMain::MessagesPath, "messages"},
      {"Agents", &TfrmPref::edtAgentsPath, &TfrmMain::AgentsPath, "agents"},
      {"DataBase", &TfrmPref::edtDatabases, &TfrmMain::DatabasePath, "databases"},
      {"Templates", &TfrmPref::edtTemplates, &TfrmMain::TemplatesPath, "templates"},
  };
  start();
  for (const Case& c : cases) {
    // Both an empty box and a box of only spaces count as empty.
    for (const char* typed : {"", "   "}) {
      SCOPED_TRACE(std::string(c.key) + " '" + typed + "'");
      dialogs.asked.clear();
      // The old value is read from the window on every pass, because the window path is what must
      // come back.
      const std::string before = (*frm).*c.path;
      run([&](TfrmPref& p) {
        (p.*c.box)->setText(typed);
        p.chkDisableSounds->setChecked(true);
      });
      EXPECT_EQ(dialogs.asked, QStringList{QString("message|The %1 folder cannot be empty.  It has been restored to "
                                                   "the previous setting.")
                                               .arg(c.message)});
      EXPECT_EQ(ini("Folders", c.key), before);
      EXPECT_EQ((*frm).*c.path, before);
      EXPECT_EQ(ini("Misc", "SoundsDisabled"), "1") << "the other settings are stored all the same";
      // Sounds are switched off again in the file, so the next pass's check for "1" shows that its
      // own OK wrote the setting.
      profile::writeBool(store.ini(), "Misc", "SoundsDisabled", false);
    }
  }
}

TEST_F(PreferencesTest, CancelStoresNothing) {
  start();
  // Comparing the raw bytes shows that the file was left untouched, not just that its values read
  // back the same.
  const std::string before = kxtest::readFileBytes(store.ini());
  run(
      [&](TfrmPref& p) {
        p.optManual->click();
        p.edtMessagesPath->setText("/elsewhere/");
        p.chkDisableSounds->setChecked(true);
      },
      false);
  EXPECT_EQ(kxtest::readFileBytes(store.ini()), before);
  EXPECT_EQ(frm->MessagesPath, root() + "/messages/");
  EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(PreferencesTest, FolderButtonsPickAFolderForTheirBoxes) {
  TfrmPref pref;
  QStringList starts;
  std::optional<QString> answer;
  const FolderPicker before = setFolderPicker([&](QWidget*, const QString& start) {
    starts << start;
    return answer;
  });
  struct Case {
    QPushButton* button;
    QLineEdit* box;
    std::optional<QString> picked;
    QString expected;
  };
  // A picked folder without a trailing slash gets one added, a folder that already ends in a slash
  // is kept as it is, and a cancelled pick (nullopt) leaves the box as it was.
  const Case cases[] = {{pref.btnMessagesPath, pref.edtMessagesPath, "/srv/karvix/mail", "/srv/karvix/mail/"},
                        {pref.btnAgentsPath, pref.edtAgentsPath, "/srv/karvix/agents/", "/srv/karvix/agents/"},
                        {pref.btnDatabases, pref.edtDatabases, std::nullopt, "/old/db/"},
                        {pref.btnTemplates, pref.edtTemplates, "/srv/t", "/srv/t/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box->objectName().toStdString());
    starts.clear();
    c.box->setText("/old/db/");
    answer = c.picked;
    c.button->click();
    EXPECT_EQ(starts, QStringList{"/old/db/"}) << "the picker starts in the box's folder";
    EXPECT_EQ(c.box->text(), c.expected);
  }
  // The earlier picker is put back so that later tests use it again.
  setFolderPicker(before);
}

}  // namespace
}  // namespace cfgman::testing
