// TfrmMessage, the message editor of auto-reply templates: a non-modal
// top-level window (no parent, destroyed when closed) with a subject, a
// plain-text body and a list of attached files. The template is written and
// read through mail::TmsMessage, the same message object the processor loads
// templates with.
//
// State: the current file (empty: none), the hidden sender fields
// (lblFromName, lblFromAddress) copied into the file's sender on every
// save, the subject box (mirrored in the subject label), the body, the
// attachment rows each referring to a path in lstAtt (the content is read
// when saving), and the modified flag, set by any change of body, subject
// or rows and cleared after loading and saving.
//
// Saving: FileSave writes to the current file (Save As without one);
// FileSaveAs asks for a file in the templates folder and "OK to overwrite"
// an existing one. Both answer whether the template was written. Closing
// with changes asks "Save changes?"; Cancel keeps the editor open, No
// discards, Yes saves and closes only when the template was written, so a
// cancelled file dialog or overwrite question never loses the text. Errors
// of loading, extracting and saving are not caught here: they reach the
// application's error handler, and a failed save keeps the flag set and the
// editor open.
//
// An editor opened while a modal dialog runs (the action dialog's "&Create
// New") is shown as a window of that dialog, so that the dialog does not
// block it; it stays open when the dialog closes and then belongs to the
// modal dialog below (the agent wizard), which does not block it either.
#pragma once

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <vector>

#include "cfgman/templates/attachment_scratch.h"
#include "platform/mail/message.h"

namespace cfgman {

class TfrmMessage : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr const char* kNewTitle = "New Message";
  static constexpr const char* kSubjectPrompt = "< Click here to enter the subject >";
  static constexpr const char* kApplicationTitle = "Karvix Mail Management System";
  // Row data: the index of the row's path in lstAtt.
  static constexpr int PathIndexRole = Qt::UserRole;

  // templatesFolder ends with a separator; the Save As dialog starts there.
  explicit TfrmMessage(const QString& templatesFolder);
  ~TfrmMessage() override;

  // Shows the editor non-modal (see above for editors opened while a modal
  // dialog runs). An editor marked as opened from a file fills itself from
  // its message object first; when that fails it throws and stays hidden.
  void showEditor();

  mail::TmsMessage MailMessage;
  QString templatesFolder;
  QString currentFile;
  bool openedFromFile = false;
  bool modified() const { return modified_; }
  void setModified(bool m) { modified_ = m; }

  // Controls.
  QLabel* lblFromName;
  QLabel* lblFromAddress;
  QStackedWidget* pnlSubject;
  QLabel* lblSubject;
  QLineEdit* edtSubject;
  QSplitter* splitter;
  QPlainTextEdit* REBody;
  QTreeWidget* lstVAttach;
  QStringList lstAtt;

  // Menus.
  QAction *FileOpen1, *FileSave1, *FileSaveAs1, *FilePrint1, *Close1;
  QAction *EditUndo1, *EditCut1, *EditCopy1, *EditPaste1, *EditSelectAll1;
  QAction* F1;
  QMenu* PopupMenuBody;
  QMenu* PopupMenu1;
  QAction *NewAttachment1, *DeleteAttachment1;

 public Q_SLOTS:
  void SetMailMessage();
  void PopulateTMessageObject();
  void FileOpen();
  bool FileSave();
  bool FileSaveAs();
  void FilePrint();
  void Close1Click();
  void EditUndo();
  void EditCut();
  void EditCopy();
  void EditPaste();
  void EditSelectAll();
  void F1Click();
  void NewAttachment1Click();
  void DeleteAttachment1Click();
  void PopupMenu1Popup();
  void lblSubjectClick();
  void edtSubjectExit();
  void edtSubjectChange();
  void REBodyEnter();
  // Shift+Tab in the body goes to the subject box; true when the key was used.
  bool REBodyKeyDown(const QKeyEvent* key);
  // Files dropped onto the window.
  void AppMessage(const QStringList& files);
  // True when the editor may close (asks about unsaved changes).
  bool FormCloseQuery();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ScratchCopy {
    QString caption;  // the attachment's name
    QString path;     // its scratch file
  };
  // Writes a message's attachments into scratch files (throws on failure,
  // changing nothing shown); fillFrom then shows MailMessage with them.
  std::vector<ScratchCopy> scratchCopies(const mail::TmsMessage& m);
  void fillFrom(const std::vector<ScratchCopy>& attachments);
  void followModal();
  void buildMenus();
  void buildEditItems(QMenu* menu, bool pasteShortcut);
  void connectSignals();
  void addAttachmentRow(const QString& caption, const QString& path);
  void openAttachmentPane();
  void closeAttachmentPane();
  void clearAttachments();
  QLineEdit* focusedSubject() const;
  // Asks whether to save; true when the caller may go on (No, or Yes and
  // the template was written).
  bool askToSave();

  AttachmentScratch scratch_;
  bool modified_ = false;
  bool shownOnce_ = false;
};

}  // namespace cfgman
