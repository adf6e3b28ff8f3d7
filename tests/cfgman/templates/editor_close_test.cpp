// Closing a message editor: the question about unsaved changes and what
// each answer does, with and without a current file, and a save that fails.
#include "templates_support.h"

namespace cfgman::testing {
namespace {

using A = OperatorDialogs::Answer;

// Tests TfrmMessage::Close1Click with ScriptedDialogs and the file picker. A table pairs each
// Yes/No/Cancel answer, with and without a current file, with whether the editor closes and
// whether the target gets written. Each case queues its answers before closing, then flushes
// deferred deletions so that a closed editor is really destroyed and its QPointer becomes null. A
// second test points the current file into a folder that does not exist, so the save fails. It
// checks that the editor stays open and modified while CaughtErrors receives the error.
class EditorCloseTest : public EditorTest {};

TEST_F(EditorCloseTest, EachAnswerToTheCloseQuestion) {
  struct Case {
    const char* name;
    bool changed;
    bool hasFile;
    std::optional<A> answer;            // nothing: no question expected
    std::optional<QString> saveAsName;  // the Save As dialog's answer (nothing: Cancel)
    bool closes;
    bool written;
  };
  const Case cases[] = {
      {"unchanged", false, false, std::nullopt, std::nullopt, true, false},
      {"cancel", true, false, A::Cancel, std::nullopt, false, false},
      {"no", true, false, A::No, std::nullopt, true, false},
      {"yes, new, file chosen", true, false, A::Yes, QString("chosen.eml"), true, true},
      {"yes, new, dialog cancelled", true, false, A::Yes, std::nullopt, false, false},
      {"yes, with a file", true, true, A::Yes, std::nullopt, true, true},
      {"no, with a file", true, true, A::No, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file a save would produce is removed first, so a write from one case cannot make a later
    // case look written.
    const std::string target = folder() + (c.hasFile ? "current.eml" : "chosen.eml");
    if (sys::fileExists(target)) sys::deleteFile(target);
    TfrmMessage* e = newEditor();
    QPointer<TfrmMessage> alive(e);
    if (c.hasFile) e->currentFile = q(target);
    if (c.changed) e->REBody->setPlainText("typed");
    dialogs.asked.clear();
    if (c.answer) dialogs.choices.push_back(*c.answer);
    if (c.saveAsName) picker.answers.push_back(q(folder()) + *c.saveAsName);

    e->Close1Click();
    // Closing only schedules deletion; without this flush the editor would still exist and alive
    // would never become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (c.answer) {
      // With no current file, the question carries no file name.
      const QString text =
          c.hasFile ? "Save changes to " + q(target) + "?" : QString("Save changes?");
      EXPECT_EQ(dialogs.asked, QStringList{"Confirm|" + text});
    } else {
      EXPECT_TRUE(dialogs.asked.isEmpty());
    }
    EXPECT_EQ(alive.isNull(), c.closes);  // a closed editor is gone
    EXPECT_EQ(sys::fileExists(target), c.written);
    if (c.written) EXPECT_EQ(load(target).bodyLines(), std::vector<std::string>{"typed"});
    // An editor that stays open must keep its unsaved changes, so the operator loses nothing by
    // cancelling.
    if (!c.closes) {
      EXPECT_TRUE(e->isVisible());
      EXPECT_TRUE(e->modified());
    }
    discardEditors();
  }
}

TEST_F(EditorCloseTest, SaveThatFailsOnClosingKeepsTheEditorAndReportsTheError) {
  CaughtErrors errors;
  TfrmMessage* e = newEditor();
  QPointer<TfrmMessage> alive(e);
  e->currentFile = q(dir.path() + "/no such folder/t.eml");
  e->REBody->setPlainText("keep me");
  dialogs.choices.push_back(A::Yes);
  e->Close1Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(alive.isNull());
  EXPECT_TRUE(e->isVisible());
  EXPECT_TRUE(e->modified());
  ASSERT_EQ(errors.seen.size(), 1);
  EXPECT_TRUE(errors.seen[0].contains("t.eml")) << errors.seen[0].toStdString();
}

}  // namespace
}  // namespace cfgman::testing
