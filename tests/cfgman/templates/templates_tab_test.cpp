// The main window's Auto-Reply Templates tab on a fixture store: the list
// of the templates folder, command enabling, delete with its question and
// failures, new templates with the current account as sender, opening from
// the list, and "&Create New" from the action dialog opening an editor that
// takes typing while the modal dialog stays open.
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "../support/fixture_store.h"
#include "cfgman/accounts/main_window.h"
#include "cfgman/status/status_window.h"
#include "platform/system/hook_recorder.h"
#include "templates_support.h"

namespace cfgman::testing {
namespace {

class TemplatesTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.org("ORG1");
    store.folder("G1", "ORG1", "Sales");
    store.add("NODES.DBF", {{"UNIQUE_ID", "N1"},
                            {"LINK_ID", "G1"},
                            {"NODE", "Box One"},
                            {"ADDRESS", "one@example.com"}});
    store.add("NODES.DBF", {{"UNIQUE_ID", "N2"},
                            {"LINK_ID", "G1"},
                            {"NODE", "Box Two"},
                            {"ADDRESS", "two@example.com"}});
    store.writeIni();
    sys::forceDirectories(templates());
    for (const char* name : {"b.eml", "A.eml", "c.EML"}) write(name, name);
    kxtest::writeFileBytes(templates() + "notes.txt", "not a template");
    frm = std::make_unique<TfrmMain>();
    frm->animationPause = nullptr;
    frm->FormCreate();
    status = std::make_unique<TfrmStatus>();
    frm->setStatusWindow(status.get());
    frm->show();
  }
  void TearDown() override {
    discardEditors();
    frm->close();
    frm.reset();
  }
  std::string templates() const { return store.root() + "/templates/"; }
  void write(const std::string& name, const std::string& body) const {
    mail::TmsMessage m;
    m.setSender("Saved Sender", "saved@example.com");
    m.setSubject("subject of " + body);
    m.setBodyLines({body});
    m.saveToFile(templates() + name);
  }
  QStringList rows() const {
    QStringList out;
    for (int i = 0; i < frm->lstVTemplates->topLevelItemCount(); ++i)
      out << frm->lstVTemplates->topLevelItem(i)->text(0);
    return out;
  }
  void selectRow(const QString& name) {
    frm->pageControlMain->setCurrentWidget(frm->TStemplates);
    frm->lstVTemplates->setCurrentItem(
        frm->lstVTemplates->findItems(name, Qt::MatchExactly).value(0));
  }
  // The account node of the tree with this caption becomes the current one.
  void selectAccount(const QString& caption) {
    const auto found = frm->treeMain->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    frm->treeMain->setCurrentItem(found[0]);
  }

  Application& application = app();
  FixtureStore store;
  ScriptedDialogs dialogs;
  ScriptedPicker picker;
  sys::HookRecorder hooks;
  std::unique_ptr<TfrmMain> frm;
  std::unique_ptr<TfrmStatus> status;
};

TEST_F(TemplatesTabTest, ListShowsTheFoldersTemplatesByNameAndCommandsFollowTheSelection) {
  EXPECT_EQ(frm->lstVTemplates->headerItem()->text(0), "Template Name");
  EXPECT_EQ(rows(), (QStringList{"A", "b", "c"}));
  EXPECT_FALSE(frm->btnARModify->isEnabled());
  EXPECT_FALSE(frm->btnARDelete->isEnabled());

  selectRow("b");
  for (QAction* a : {frm->btnARModify, frm->btnARDelete, frm->Delete1, frm->Properties1})
    EXPECT_TRUE(a->isEnabled());
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  EXPECT_FALSE(frm->Delete1->isEnabled());
  EXPECT_FALSE(frm->Properties1->isEnabled());
  frm->pageControlMain->setCurrentWidget(frm->TStemplates);  // the row is still selected
  EXPECT_TRUE(frm->Delete1->isEnabled());
  EXPECT_TRUE(frm->Properties1->isEnabled());

  // Saving elsewhere does not change the list; View > Refresh does.
  write("d.eml", "d");
  EXPECT_EQ(rows().size(), 3);
  frm->Refresh1->trigger();
  EXPECT_EQ(rows(), (QStringList{"A", "b", "c", "d"}));
  EXPECT_FALSE(frm->btnARModify->isEnabled());
  EXPECT_FALSE(frm->Delete1->isEnabled());
}

TEST_F(TemplatesTabTest, DeleteAsksAndRemovesTheFileOrSaysItCouldNot) {
  selectRow("b");
  dialogs.answers = {false};
  frm->Delete1->trigger();
  EXPECT_EQ(dialogs.asked,
            QStringList{" Delete Confirmation|Are you sure you want to delete this template?"});
  EXPECT_TRUE(sys::fileExists(templates() + "b.eml"));

  dialogs.asked.clear();
  dialogs.answers = {true};
  frm->btnARDelete->trigger();
  EXPECT_FALSE(sys::fileExists(templates() + "b.eml"));
  EXPECT_EQ(rows(), (QStringList{"A", "c"}));
  EXPECT_EQ(dialogs.asked.size(), 1);

  // A file spelt in capitals is deleted under its own name.
  selectRow("c");
  dialogs.answers = {true};
  frm->btnARDeleteClick();
  EXPECT_FALSE(sys::fileExists(templates() + "c.EML"));

  // A file gone meanwhile, or no row at all: the operator is told.
  struct Case {
    const char* name;
    bool select;
  };
  for (const Case c : {Case{"file gone", true}, Case{"no row", false}}) {
    SCOPED_TRACE(c.name);
    frm->RefreshTemplates();
    if (c.select) {
      selectRow("A");
      sys::deleteFile(templates() + "A.eml");
    }
    dialogs.asked.clear();
    dialogs.answers = {true};
    frm->btnARDeleteClick();
    EXPECT_EQ(dialogs.asked.value(1), "message|Unable to delete template");
  }
  EXPECT_TRUE(rows().isEmpty());
}

TEST_F(TemplatesTabTest, NewTemplateTakesTheCurrentAccountAsSenderAndStartsOnTheSubject) {
  selectAccount("Box Two");
  frm->pageControlMain->setCurrentWidget(frm->TSaccounts);
  frm->MailMessageTemplate1->trigger();
  EXPECT_EQ(frm->pageControlMain->currentWidget(), frm->TStemplates);
  ASSERT_EQ(openEditors().size(), 1);
  TfrmMessage* e = openEditors()[0];
  EXPECT_EQ(e->windowTitle(), "New Message");
  EXPECT_EQ(e->pnlSubject->currentWidget(), e->edtSubject);
  EXPECT_EQ(e->focusWidget(), e->edtSubject);
  EXPECT_FALSE(e->modified());
  EXPECT_EQ(e->parentWidget(), nullptr);  // a window of its own

  QTest::keyClicks(e->edtSubject, "Welcome");
  e->REBody->setPlainText("Hello");
  picker.answers.push_back(q(templates() + "welcome.eml"));
  ASSERT_TRUE(e->FileSave());
  const mail::TmsMessage saved = load(templates() + "welcome.eml");
  EXPECT_EQ(saved.sender(), (mail::MailAddress{"Box Two", "two@example.com"}));
  EXPECT_EQ(saved.subject(), "Welcome");
  EXPECT_EQ(rows(), (QStringList{"A", "b", "c"}));  // no refresh on saving
}

TEST_F(TemplatesTabTest, ModifyOpensTheSelectedTemplateAndSavesItBackInPlace) {
  frm->btnARModifyClick();  // nothing selected: nothing happens
  EXPECT_TRUE(openEditors().isEmpty());
  selectRow("A");
  frm->Properties1->trigger();
  ASSERT_EQ(openEditors().size(), 1);
  TfrmMessage* e = openEditors()[0];
  EXPECT_EQ(e->currentFile, q(templates() + "A.eml"));
  EXPECT_EQ(e->REBody->toPlainText(), "A.eml");
  EXPECT_EQ(e->windowTitle(), "subject of A.eml");
  EXPECT_FALSE(e->modified());

  // Deleting the file leaves the editor as it is; saving writes it again.
  dialogs.answers = {true};
  frm->btnARDeleteClick();
  e->REBody->setPlainText("changed");
  ASSERT_TRUE(e->FileSave());
  EXPECT_TRUE(picker.requests.empty());
  const mail::TmsMessage saved = load(templates() + "A.eml");
  EXPECT_EQ(saved.bodyLines(), std::vector<std::string>{"changed"});
  EXPECT_EQ(saved.sender(), (mail::MailAddress{"Saved Sender", "saved@example.com"}));

  // A template that cannot be shown completely (gone by the time it is
  // opened, or its attachment cannot be written out): the error goes up to
  // the application's handler and no editor is left behind.
  discardEditors();
  mail::TmsMessage withAttachment;
  withAttachment.addAttachment("x.txt", "X", "text/plain");
  withAttachment.saveToFile(templates() + "c.EML");
  kxtest::writeFileBytes(store.root() + "/plain", "not a folder");
  struct Case {
    const char* name;
    const char* row;
  };
  for (const Case c : {Case{"file gone", "b"}, Case{"attachment not written", "c"}}) {
    SCOPED_TRACE(c.name);
    selectRow(c.row);
    if (std::string(c.row) == "b") sys::deleteFile(templates() + "b.eml");
    UnusableTempFolder broken(store.root() + "/plain");
    EXPECT_THROW(frm->btnARModifyClick(), std::exception);
    EXPECT_TRUE(openEditors().isEmpty());
    int editors = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      editors += qobject_cast<TfrmMessage*>(w) != nullptr;
    EXPECT_EQ(editors, 0);
  }
}

TEST_F(TemplatesTabTest,
       CreateNewInTheActionDialogOpensAnEditorThatTakesTypingWhileTheDialogIsOpen) {
  DialogRoutes routes;
  routes.install(dialogs);
  QPointer<TfrmMessage> editor;
  QString typedWhileOpen, typedIntoBlocked;
  QString typedAfterTheActionDialog;
  routes.wizard = [&](TfrmNewAgent& w) -> int {
    w.setWindowModality(Qt::ApplicationModal);
    w.show();
    w.entries().addAction(&w);
    w.entries().addAction(&w);  // another action dialog, opened and cancelled
    // The action dialogs are gone; the wizard, still modal, leaves the
    // editor usable as well.
    if (!editor.isNull()) {
      QTest::keyClick(editor->windowHandle(), '?');
      typedAfterTheActionDialog = editor->REBody->toPlainText();
    }
    w.reject();
    return int(QDialog::Rejected);
  };
  routes.actions.push_back([&](TfrmAction& a) -> int {
    // Shown as exec() shows it: modal for the whole application.
    a.setWindowModality(Qt::ApplicationModal);
    a.show();
    a.selectCaption("Auto-Reply");
    a.Button9->click();
    EXPECT_TRUE(a.isVisible());
    const QList<TfrmMessage*> open = openEditors();
    if (open.size() != 1) {
      ADD_FAILURE() << "editors open: " << open.size();
      return int(QDialog::Rejected);
    }
    editor = open[0];
    // Keys come through the window system, where a modal dialog blocks
    // every window that is not its own.
    editor->REBody->setFocus();
    for (char c : std::string("Hi")) QTest::keyClick(editor->windowHandle(), c);
    typedWhileOpen = editor->REBody->toPlainText();
    // The same typing into a plain window shows what blocking looks like.
    QLineEdit other;
    other.show();
    other.setFocus();
    QTest::keyClick(other.windowHandle(), 'x');
    typedIntoBlocked = other.text();
    a.reject();
    return int(QDialog::Rejected);
  });
  routes.actions.push_back([](TfrmAction& a) -> int {
    a.setWindowModality(Qt::ApplicationModal);
    a.show();
    a.reject();
    return int(QDialog::Rejected);
  });
  frm->A1Click();
  EXPECT_EQ(typedWhileOpen, "Hi");
  EXPECT_EQ(typedIntoBlocked, "");
  EXPECT_EQ(typedAfterTheActionDialog, "Hi?");
  ASSERT_FALSE(editor.isNull());  // outlives the dialogs
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(frm->pageControlMain->currentWidget(), frm->TStemplates);
  QTest::keyClick(editor->windowHandle(), '!');
  EXPECT_EQ(editor->REBody->toPlainText(), "Hi?!");
}

TEST_F(TemplatesTabTest, ClosingTheMainWindowClosesTheEditorsFirstAndCancelKeepsItOpen) {
  frm->MailMessageTemplate1->trigger();
  ASSERT_EQ(openEditors().size(), 1);
  openEditors()[0]->REBody->setPlainText("unsaved work");
  // Cancel on the editor's question: both stay open, the tables too.
  dialogs.choices = {OperatorDialogs::Answer::Cancel};
  EXPECT_FALSE(frm->close());
  EXPECT_TRUE(frm->isVisible());
  EXPECT_TRUE(frm->started());
  EXPECT_EQ(openEditors().size(), 1);
  // No: the work is dropped, the editor closes, then the main window.
  dialogs.choices = {OperatorDialogs::Answer::No};
  EXPECT_TRUE(frm->close());
  EXPECT_TRUE(openEditors().isEmpty());
  EXPECT_FALSE(frm->started());
  EXPECT_TRUE(dialogs.choices.empty());
}

}  // namespace
}  // namespace cfgman::testing
