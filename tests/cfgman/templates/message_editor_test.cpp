// The message editor writing and reading templates: what it saves is what
// the message object and the processor's auto-reply read back; attachments
// by path and from loaded templates; dropped files; File > Open and Save;
// printing.
#include <QTest>

#include <QClipboard>

#include "agentrun/action_plan.h"
#include "platform/system/folders.h"
#include "templates_support.h"

namespace cfgman::testing {
namespace {

using Body = std::vector<std::string>;

// Tests TfrmMessage as a template editor from end to end. The sender, subject, body and
// attachments it saves are read back by mail::TmsMessage, by a second editor and by the auto-reply
// of agentrun::ActionPlanner, which fills in the merge codes. Other tests cover attachments added
// by picker, by dropping files and from opened templates, and Save and Save As with their picker
// requests and overwrite question. They also cover File > Open with its save-changes question,
// printing through a replaceable text printer, and edit commands that follow the focus. The
// fixture's picker and filesPicker queue answers and record requests, and dialogs records
// questions, so each test queues answers before the call that asks and checks what was recorded
// afterwards.
class MessageEditorTest : public EditorTest {};

TEST_F(MessageEditorTest, SavedTemplateReadsBackInTheEditorAndInTheProcessorsAutoReply) {
  // The explicit length of 12 keeps the embedded zero byte and the CR LF, so the content checks
  // show that attachments come back byte for byte.
  const std::string binary("PK\x03\x04\x00\xff\r\nend", 12);
  const std::string attached = makeFile("price list.zip", binary);
  TfrmMessage* e = newEditor();
  e->lblFromName->setText("Box One");
  e->lblFromAddress->setText("box@example.com");
  // Clicking the subject label swaps in the edit box, which keyClicks then types into.
  e->lblSubjectClick();
  QTest::keyClicks(e->edtSubject, "Thanks for your order");
  e->REBody->setPlainText(
      "Dear <<REPLYHEADER~FROMNAME>>,\n\tyour order is on its way.\n\n<<SYSTEM~CURRENTNODE>>");
  // AppMessage attaches each path in the list, and the editor becomes modified.
  e->AppMessage({q(attached)});
  ASSERT_TRUE(e->modified());
  // While the editor has no file, its title follows the subject.
  EXPECT_EQ(e->windowTitle(), "Thanks for your order");

  picker.answers.push_back(q(folder() + "offer.eml"));
  // With no current file, FileSave asks the picker for a name, and the queued answer supplies it.
  ASSERT_TRUE(e->FileSave());  // no file yet: asks for one
  ASSERT_EQ(picker.requests.size(), 1u);
  const FilePickRequest& r = picker.requests[0];
  EXPECT_EQ(r.filter, "E-Mail Files (*.eml)|*.eml");
  EXPECT_EQ(r.defaultExt, "eml");
  EXPECT_EQ(r.initialDir, q(folder()));
  EXPECT_EQ(r.mode, PickMode::Save);
  EXPECT_FALSE(e->modified());
  // After saving, the title shows the file name followed by the program's title.
  EXPECT_EQ(e->windowTitle(), "offer.eml - Karvix Mail Management System");

  // The message object reads exactly the editor's parts.
  const mail::TmsMessage saved = load(folder() + "offer.eml");
  EXPECT_EQ(saved.sender(), (mail::MailAddress{"Box One", "box@example.com"}));
  EXPECT_EQ(saved.subject(), "Thanks for your order");
  EXPECT_EQ(saved.bodyLines(), (Body{"Dear <<REPLYHEADER~FROMNAME>>,",
                                     "\tyour order is on its way.", "", "<<SYSTEM~CURRENTNODE>>"}));
  ASSERT_EQ(saved.attachments().size(), 1u);
  EXPECT_EQ(saved.attachments()[0].fileName, "price list.zip");
  EXPECT_EQ(saved.attachmentContent(0), binary);
  // A template stores no recipients; the auto-reply adds them when it is sent.
  EXPECT_TRUE(saved.recipients().empty());

  // A second editor on the file shows what the first one wrote.
  TfrmMessage* again = openEditor(folder() + "offer.eml");
  EXPECT_EQ(
      again->REBody->toPlainText(),
      "Dear <<REPLYHEADER~FROMNAME>>,\n\tyour order is on its way.\n\n<<SYSTEM~CURRENTNODE>>");
  EXPECT_EQ(again->edtSubject->text(), "Thanks for your order");
  EXPECT_EQ(again->lblSubject->text(), "Thanks for your order");
  EXPECT_EQ(again->windowTitle(), "Thanks for your order");
  ASSERT_EQ(again->lstVAttach->topLevelItemCount(), 1);
  EXPECT_EQ(again->lstVAttach->topLevelItem(0)->text(0), "price list.zip");
  // The attachment pane is visible only while it has entries.
  EXPECT_TRUE(again->lstVAttach->isVisible());
  EXPECT_FALSE(again->modified());

  // The processor's auto-reply loads the same file and fills its codes.
  mail::TmsMessage incoming;
  incoming.loadFromBytes(
      "From: Sales Desk <sales@example.com>\r\nTo: box@example.com\r\nSubject: Order "
      "7\r\n\r\nHi\r\n");
  // A single AUTO-REPLY action whose parameter is the saved template.
  const std::vector<store::Action> actions{{"AUTO-REPLY", folder() + "offer.eml", ""}};
  agentrun::ActionPlanner planner(
      incoming, actions, {"<m1@example.com>", "Box One", "box@example.com", dir.path() + "/"});
  agentrun::ActionStep step;
  ASSERT_TRUE(planner.next(step));
  ASSERT_TRUE(step.reply.has_value());
  EXPECT_EQ(step.reply->bodyLines(),
            (Body{"Dear Sales Desk,", "\tyour order is on its way.", "", "Box One"}));
  EXPECT_EQ(step.reply->subject(), "Thanks for your order");
  ASSERT_EQ(step.reply->attachments().size(), 1u);
  EXPECT_EQ(step.reply->attachmentContent(0), binary);
  // The reply is addressed to the incoming message's sender.
  EXPECT_EQ(step.reply->recipients().at(0).address, "sales@example.com");
}

TEST_F(MessageEditorTest, SameNamedAttachmentsKeepTheirOwnContentThroughOpenAndSave) {
  // Two templates open at once, three attachments all called notes.txt.
  const auto write = [&](const std::string& name, std::vector<std::string> contents) {
    mail::TmsMessage m;
    m.setSubject(name);
    m.setBodyLines({"body of " + name});
    // Every attachment has the same name, so each editor has to keep content per attachment rather
    // than by name.
    for (const std::string& c : contents) m.addAttachment("notes.txt", c, "text/plain");
    m.saveToFile(folder() + name + ".eml");
  };
  write("first", {"one", "two"});
  write("second", {"three"});
  TfrmMessage* first = openEditor(folder() + "first.eml");
  TfrmMessage* second = openEditor(folder() + "second.eml");
  // Both opened templates save to their own paths without asking the picker.
  ASSERT_TRUE(first->FileSave());
  ASSERT_TRUE(second->FileSave());
  EXPECT_TRUE(picker.requests.empty());  // opened templates keep their path

  const mail::TmsMessage a = load(folder() + "first.eml");
  ASSERT_EQ(a.attachments().size(), 2u);
  EXPECT_EQ(a.attachments()[0].fileName, "notes.txt");
  EXPECT_EQ(a.attachmentContent(0), "one");
  EXPECT_EQ(a.attachmentContent(1), "two");
  EXPECT_EQ(a.bodyLines(), Body{"body of first"});
  const mail::TmsMessage b = load(folder() + "second.eml");
  ASSERT_EQ(b.attachments().size(), 1u);
  EXPECT_EQ(b.attachmentContent(0), "three");
}

TEST_F(MessageEditorTest, AttachmentNamesFromAFileStayInsideTheScratchFolder) {
  mail::TmsMessage m;
  // Names with parent-directory steps, written with both slash styles.
  m.addAttachment("../../escaped.txt", "x", "text/plain");
  m.addAttachment("..\\..\\win.txt", "y", "text/plain");
  m.saveToFile(folder() + "names.eml");
  TfrmMessage* e = openEditor(folder() + "names.eml");
  ASSERT_EQ(e->lstAtt.size(), 2);
  // The scratch copies keep only the last part of each name, so no file lands outside the scratch
  // folder.
  EXPECT_TRUE(e->lstAtt[0].endsWith("/escaped.txt")) << e->lstAtt[0].toStdString();
  EXPECT_TRUE(e->lstAtt[1].endsWith("/win.txt")) << e->lstAtt[1].toStdString();
  EXPECT_EQ(e->lstAtt[0].count(".."), 0);
  // The list still shows each name exactly as the template stores it.
  EXPECT_EQ(e->lstVAttach->topLevelItem(0)->text(0), "../../escaped.txt");
}

TEST_F(MessageEditorTest, NewAttachmentsRemovedToTheLastCloseThePaneAndLeaveTheTemplateWithout) {
  const std::string a = makeFile("a.txt", "A"), b = makeFile("b.doc", "B");
  TfrmMessage* e = newEditor();
  EXPECT_FALSE(e->lstVAttach->isVisible());
  // The multi-file picker returns two paths in one answer.
  filesPicker.answers.push_back({q(a), q(b)});
  e->NewAttachment1Click();
  ASSERT_EQ(filesPicker.requests.size(), 1u);
  EXPECT_EQ(filesPicker.requests[0].title, "Select Attachment(s)");
  EXPECT_EQ(filesPicker.requests[0].mode, PickMode::OpenMany);
  EXPECT_EQ(
      filesPicker.requests[0].filter,
      "All Files (*.*)|*.*|Compressed Files (*.ZIP)|*.ZIP|Text Files (*.TXT)|*.TXT|Document Files "
      "(*.DOC)|*.DOC|Sound Files (*.WAV)|*.WAV|HTML Document (*.HTM)|*.HTM");
  ASSERT_EQ(e->lstVAttach->topLevelItemCount(), 2);
  EXPECT_EQ(e->lstVAttach->topLevelItem(1)->text(0), q(b));  // the full path
  EXPECT_TRUE(e->lstVAttach->isVisible());

  // Popping up the menu enables Delete only while an attachment is selected.
  e->PopupMenu1Popup();
  EXPECT_FALSE(e->DeleteAttachment1->isEnabled());
  e->lstVAttach->topLevelItem(0)->setSelected(true);
  e->PopupMenu1Popup();
  EXPECT_TRUE(e->DeleteAttachment1->isEnabled());
  // Deleting one of two attachments keeps the pane; deleting the last one hides it.
  e->DeleteAttachment1Click();
  EXPECT_TRUE(e->lstVAttach->isVisible());
  e->lstVAttach->topLevelItem(0)->setSelected(true);
  e->DeleteAttachment1Click();
  EXPECT_FALSE(e->lstVAttach->isVisible());

  picker.answers.push_back(q(folder() + "plain.eml"));
  ASSERT_TRUE(e->FileSaveAs());
  // Removed attachments are not written to the template.
  EXPECT_TRUE(load(folder() + "plain.eml").attachments().empty());
}

TEST_F(MessageEditorTest, AttachedFileThatIsGoneFailsTheSaveAndKeepsTheChanges) {
  const std::string gone = makeFile("gone.txt", "G");
  TfrmMessage* e = newEditor();
  e->AppMessage({q(gone)});
  // The file disappears after being attached, so the save cannot read it.
  sys::deleteFile(gone);
  e->currentFile = q(folder() + "t.eml");
  // The failure throws out of FileSave and leaves no file behind, and the modified flag stays set.
  EXPECT_THROW(e->FileSave(), std::exception);
  EXPECT_TRUE(e->modified());
  EXPECT_FALSE(sys::fileExists(folder() + "t.eml"));
}

TEST_F(MessageEditorTest, FilesDroppedOnOneOfTwoEditorsAreAttachedThereOnly) {
  const std::string a = makeFile("report.pdf", "%PDF");
  const std::string b = makeFile(std::string(100, 'n') + ".wav", "RIFF");  // a long path
  TfrmMessage* one = newEditor();
  TfrmMessage* two = newEditor();
  dropFiles(one, {q(a), q(dir.path())});  // a folder among them: nothing is taken
  EXPECT_EQ(one->lstVAttach->topLevelItemCount(), 0);
  dropFiles(one, {q(a)});
  // A drop on the body's viewport also attaches the file instead of inserting text, as the empty
  // body below shows.
  dropFiles(one->REBody->viewport(), {q(b)});  // onto the body
  ASSERT_EQ(one->lstVAttach->topLevelItemCount(), 2);
  // One row shows a bare file name and the other a full path, while lstAtt holds the full path of
  // both.
  EXPECT_EQ(one->lstVAttach->topLevelItem(0)->text(0), "report.pdf");
  EXPECT_EQ(one->lstVAttach->topLevelItem(1)->text(0), q(std::string(100, 'n') + ".wav"));
  EXPECT_EQ(one->lstAtt, (QStringList{q(a), q(b)}));
  EXPECT_TRUE(one->lstVAttach->isVisible());
  EXPECT_TRUE(one->REBody->toPlainText().isEmpty());
  // Drops reach only the editor they land on.
  EXPECT_EQ(two->lstVAttach->topLevelItemCount(), 0);

  two->lblSubjectClick();
  QTest::keyClicks(two->edtSubject, "Second");
  EXPECT_EQ(two->windowTitle(), "Second");
  EXPECT_EQ(one->windowTitle(), "New Message");
  two->edtSubject->clear();
  // Clearing the subject brings back the default title.
  EXPECT_EQ(two->windowTitle(), "New Message");
}

TEST_F(MessageEditorTest, SubjectLabelBoxAndBodyHandOver) {
  TfrmMessage* e = newEditor();
  EXPECT_EQ(e->lblSubject->text(), "< Click here to enter the subject >");
  EXPECT_EQ(e->lblSubject->toolTip(), "Click here to enter the subject");
  EXPECT_EQ(e->pnlSubject->currentWidget(), e->lblSubject);
  QTest::mouseClick(e->lblSubject, Qt::LeftButton);
  EXPECT_EQ(e->pnlSubject->currentWidget(), e->edtSubject);
  e->edtSubject->setText("Price list");
  e->REBody->setFocus();
  QFocusEvent out(QEvent::FocusOut), in(QEvent::FocusIn);  // offscreen windows are not active
  // Focus events are sent by hand; the subject box hands back to the label when it loses focus.
  QApplication::sendEvent(e->edtSubject, &out);
  QApplication::sendEvent(e->REBody, &in);
  EXPECT_EQ(e->lblSubject->text(), "Price list");
  EXPECT_EQ(e->pnlSubject->currentWidget(), e->lblSubject);
  // Shift+Tab from the body returns to the subject box and types nothing into the body.
  QTest::keyClick(e->REBody, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(e->pnlSubject->currentWidget(), e->edtSubject);
  EXPECT_TRUE(e->REBody->toPlainText().isEmpty());
}

TEST_F(MessageEditorTest, SecondSaveWritesTheSameFileAndLongSubjectsAreCut) {
  TfrmMessage* e = newEditor();
  // 300 characters go in and the saved subject holds the first 255.
  e->edtSubject->setText(QString(300, 'S'));
  e->REBody->setPlainText("first");
  picker.answers.push_back(q(folder() + "long.eml"));
  ASSERT_TRUE(e->FileSave());
  e->REBody->setPlainText("second");
  // The second save writes to the same file without asking the picker again.
  ASSERT_TRUE(e->FileSave());
  EXPECT_EQ(picker.requests.size(), 1u);
  const mail::TmsMessage m = load(folder() + "long.eml");
  EXPECT_EQ(m.bodyLines(), Body{"second"});
  EXPECT_EQ(m.subject(), std::string(255, 'S'));
}

TEST_F(MessageEditorTest, SaveAsOverAnExistingFileWritesOnlyAfterYes) {
  using A = OperatorDialogs::Answer;
  // Tries each answer to the overwrite question; only Yes writes the file and makes it the
  // editor's current file.
  for (A answer : {A::Yes, A::No, A::Cancel}) {
    SCOPED_TRACE(static_cast<int>(answer));
    const std::string target = folder() + "exists.eml";
    // The file already exists, so Save As asks before overwriting it.
    kxtest::writeFileBytes(target, "old");
    TfrmMessage* e = newEditor();
    e->REBody->setPlainText("new text");
    picker.answers.push_back(q(target));
    dialogs.choices.push_back(answer);
    dialogs.asked.clear();
    EXPECT_EQ(e->FileSaveAs(), answer == A::Yes);
    EXPECT_EQ(dialogs.asked, QStringList{"Confirm|OK to overwrite " + q(target)});
    if (answer == A::Yes) {
      EXPECT_EQ(load(target).bodyLines(), Body{"new text"});
      EXPECT_EQ(e->currentFile, q(target));
    } else {
      EXPECT_EQ(kxtest::readFileBytes(target), "old");
      EXPECT_TRUE(e->currentFile.isEmpty());
      EXPECT_TRUE(e->modified());
    }
  }
}

TEST_F(MessageEditorTest, FileOpenReplacesTheEditorsContentAndSavesBackToTheOpenedFile) {
  mail::TmsMessage m;
  m.setSubject("Elsewhere");
  m.setBodyLines({"opened body"});
  m.addAttachment("x.txt", "X", "text/plain");
  m.saveToFile(file("elsewhere.eml"));
  TfrmMessage* e = newEditor();
  e->lblFromName->setText("Box One");
  e->lblFromAddress->setText("box@example.com");
  e->AppMessage({q(makeFile("old.txt", "O"))});
  e->REBody->setPlainText("unsaved");

  // Changes first ask; Cancel there abandons the open.
  e->FileOpen();
  EXPECT_EQ(dialogs.asked, QStringList{"Confirm|Save changes?"});
  EXPECT_TRUE(picker.requests.empty());

  // No discards the unsaved changes and goes on to the picker.
  dialogs.choices.push_back(OperatorDialogs::Answer::No);
  picker.answers.push_back(q(file("elsewhere.eml")));
  e->FileOpen();
  ASSERT_EQ(picker.requests.size(), 1u);
  EXPECT_EQ(picker.requests[0].filter,
            "Rich Text Files (*.EML)|*.EML|Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*");
  // Open starts in the program's folder, not the templates folder.
  EXPECT_EQ(picker.requests[0].initialDir, q(sys::programFolder()));
  EXPECT_EQ(e->currentFile, q(file("elsewhere.eml")));
  EXPECT_EQ(e->REBody->toPlainText(), "opened body");
  EXPECT_EQ(e->windowTitle(), "Elsewhere");
  ASSERT_EQ(e->lstVAttach->topLevelItemCount(), 1);
  EXPECT_EQ(e->lstVAttach->topLevelItem(0)->text(0), "x.txt");
  EXPECT_FALSE(e->modified());

  e->REBody->appendPlainText("more");
  // Saving writes back to the opened file without asking the picker.
  ASSERT_TRUE(e->FileSave());
  EXPECT_EQ(picker.requests.size(), 1u);
  const mail::TmsMessage saved = load(file("elsewhere.eml"));
  EXPECT_EQ(saved.bodyLines(), (Body{"opened body", "more"}));
  EXPECT_EQ(saved.sender(),
            (mail::MailAddress{"Box One", "box@example.com"}));  // the editor's sender stays
  ASSERT_EQ(saved.attachments().size(), 1u);
  EXPECT_EQ(saved.attachmentContent(0), "X");
}

TEST_F(MessageEditorTest, OpenWhoseAttachmentsCannotBeWrittenLeavesTheEditorAsItWas) {
  mail::TmsMessage m;
  m.setBodyLines({"other"});
  m.addAttachment("x.txt", "X", "text/plain");
  m.saveToFile(file("withatt.eml"));
  TfrmMessage* e = newEditor();
  e->REBody->setPlainText("mine");
  e->setModified(false);
  // While broken is alive, a plain file stands in the place the attachments would be written to,
  // so the open cannot write them.
  UnusableTempFolder broken(makeFile("plain", "not a folder"));
  picker.answers.push_back(q(file("withatt.eml")));
  EXPECT_THROW(e->FileOpen(), std::exception);
  // The open throws before anything in the editor has been replaced.
  EXPECT_EQ(e->REBody->toPlainText(), "mine");
  EXPECT_TRUE(e->currentFile.isEmpty());
  EXPECT_EQ(e->lstVAttach->topLevelItemCount(), 0);
  EXPECT_EQ(e->windowTitle(), "New Message");
}

TEST_F(MessageEditorTest, PrintHandsTheBodyToThePrinterUnderTheFilesName) {
  std::vector<std::pair<QString, QString>> printed;
  // setTextPrinter returns the printer it replaces, so the old one can be restored after the
  // trigger.
  const TextPrinter before = setTextPrinter([&](QWidget*, const QString& job, const QString& text) {
    printed.emplace_back(job, text);
    return true;
  });
  TfrmMessage* e = newEditor();
  e->REBody->setPlainText("line 1\nline 2");
  e->currentFile = q(folder() + "p.eml");
  e->FilePrint1->trigger();
  setTextPrinter(before);
  ASSERT_EQ(printed.size(), 1u);
  // The print job is named after the current file.
  EXPECT_EQ(printed[0].first, q(folder() + "p.eml"));
  EXPECT_EQ(printed[0].second, "line 1\nline 2");
}

TEST_F(MessageEditorTest, EditCommandsActOnTheFocusedBox) {
  TfrmMessage* e = newEditor();
  e->REBody->setPlainText("body text");
  e->lblSubjectClick();
  e->edtSubject->setText("subject");
  e->edtSubject->selectAll();
  e->EditCut1->trigger();  // the subject has the focus
  EXPECT_EQ(e->edtSubject->text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "subject");
  EXPECT_EQ(e->REBody->toPlainText(), "body text");
  e->REBody->setFocus();
  e->EditSelectAll1->trigger();
  // Once the body has the focus, Paste goes into it and replaces the selected text with the cut
  // subject.
  e->EditPaste1->trigger();
  EXPECT_EQ(e->REBody->toPlainText(), "subject");
  // One undo brings back the body's earlier text.
  e->EditUndo1->trigger();
  EXPECT_EQ(e->REBody->toPlainText(), "body text");
}

}  // namespace
}  // namespace cfgman::testing
