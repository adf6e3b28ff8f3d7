// The message editor's template file: filling the editor from the message
// object, building the message object from the editor, open, save, save
// as, print, closing with its question, and merge-code insertion.
#include <QCloseEvent>
#include <QFileInfo>
#include <QTextCursor>

#include "cfgman/agentedit/file_picker.h"
#include "cfgman/status/operator_dialogs.h"
#include "cfgman/templates/merge_code_dialog.h"
#include "cfgman/templates/message_editor.h"
#include "cfgman/templates/text_printer.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

namespace cfgman {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

const char* const kQuestionTitle = "Confirm";

}  // namespace

std::vector<TfrmMessage::ScratchCopy> TfrmMessage::scratchCopies(const mail::TmsMessage& m) {
  std::vector<ScratchCopy> out;
  const std::vector<mail::AttachmentInfo> attachments = m.attachments();
  for (std::size_t i = 0; i < attachments.size(); ++i)
    out.push_back({q(attachments[i].fileName),
                   scratch_.write(attachments[i].fileName, m.attachmentContent(i))});
  return out;
}

void TfrmMessage::SetMailMessage() { fillFrom(scratchCopies(MailMessage)); }

void TfrmMessage::fillFrom(const std::vector<ScratchCopy>& attachments) {
  QStringList lines;
  for (const std::string& line : MailMessage.bodyLines()) lines << q(line);
  REBody->setPlainText(lines.join('\n'));

  const QString subject = q(MailMessage.subject());
  edtSubject->setText(subject);
  lblSubject->setText(subject.isEmpty() ? QString(kSubjectPrompt) : subject);
  setWindowTitle(subject.isEmpty() ? QString(kNewTitle) : subject);

  if (attachments.empty()) {
    closeAttachmentPane();
    return;
  }
  openAttachmentPane();
  for (const ScratchCopy& a : attachments) addAttachmentRow(a.caption, a.path);
}

void TfrmMessage::PopulateTMessageObject() {
  // Built aside first: a file that cannot be read leaves the message object
  // as it was.
  mail::TmsMessage m;
  m.setSender(s(lblFromName->text()), s(lblFromAddress->text()));
  std::vector<std::string> body;
  for (const QString& line : REBody->toPlainText().split('\n')) body.push_back(s(line));
  m.setBodyLines(std::move(body));
  m.setSubject(s(edtSubject->text()));
  for (int i = 0; i < lstVAttach->topLevelItemCount(); ++i)
    m.addAttachment(s(lstAtt.at(lstVAttach->topLevelItem(i)->data(0, PathIndexRole).toInt())));
  MailMessage = std::move(m);
}

bool TfrmMessage::FileSave() {
  if (currentFile.isEmpty()) return FileSaveAs();
  PopulateTMessageObject();
  MailMessage.saveToFile(s(currentFile));
  modified_ = false;
  return true;
}

bool TfrmMessage::FileSaveAs() {
  FilePickRequest request{"E-Mail Files (*.eml)|*.eml", "eml", "", templatesFolder};
  request.mode = PickMode::Save;
  const std::optional<QString> chosen = pickFile(this, request);
  if (!chosen) return false;
  const QString path = *chosen;
  if (sys::fileExists(s(path)) &&
      dialogs().askYesNoCancel(kQuestionTitle, QString("OK to overwrite %1").arg(path)) !=
          OperatorDialogs::Answer::Yes)
    return false;
  PopulateTMessageObject();
  MailMessage.saveToFile(s(path));
  currentFile = path;
  setWindowTitle(QString("%1 - %2").arg(QFileInfo(path).fileName(), kApplicationTitle));
  modified_ = false;
  return true;
}

void TfrmMessage::FileOpen() {
  if (modified_ && !askToSave()) return;
  const FilePickRequest request{
      "Rich Text Files (*.EML)|*.EML|Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*", "", "",
      q(sys::programFolder())};
  const std::optional<QString> chosen = pickFile(this, request);
  if (!chosen) return;
  // Loaded and its attachments written aside: a file that cannot be read
  // or extracted leaves the editor as it was.
  mail::TmsMessage loaded;
  loaded.loadFromFile(s(*chosen));
  const std::vector<ScratchCopy> attachments = scratchCopies(loaded);
  MailMessage = std::move(loaded);
  currentFile = *chosen;
  clearAttachments();
  fillFrom(attachments);
  REBody->setFocus();
  modified_ = false;
}

void TfrmMessage::FilePrint() {
  printText(this, currentFile.isEmpty() ? windowTitle() : currentFile, REBody->toPlainText());
}

void TfrmMessage::Close1Click() { close(); }

bool TfrmMessage::askToSave() {
  const QString text = currentFile.isEmpty() ? QString("Save changes?")
                                             : QString("Save changes to %1?").arg(currentFile);
  switch (dialogs().askYesNoCancel(kQuestionTitle, text)) {
    case OperatorDialogs::Answer::Yes:
      return FileSave();
    case OperatorDialogs::Answer::No:
      return true;
    case OperatorDialogs::Answer::Cancel:
      break;
  }
  return false;
}

bool TfrmMessage::FormCloseQuery() { return !modified_ || askToSave(); }

void TfrmMessage::closeEvent(QCloseEvent* event) {
  // Ignored until the question allows closing: an error while saving
  // leaves the editor open.
  event->ignore();
  if (FormCloseQuery()) event->accept();
}

void TfrmMessage::F1Click() {
  TfrmUpdateField dlg(this);
  if (dialogs().runModal(dlg) != QDialog::Accepted) return;
  // Typed in as one edit over the selection, the way a paste would put it
  // there, so one Undo takes it back; the clipboard is not used at all and
  // keeps whatever it held.
  QTextCursor cursor = REBody->textCursor();
  cursor.beginEditBlock();
  cursor.insertText(dlg.mergeCode());
  cursor.endEditBlock();
  REBody->setTextCursor(cursor);
  REBody->setFocus();
}

}  // namespace cfgman
