// The message editor's window: controls, menus, the subject label and box,
// the attachment rows and files dropped onto the window. Loading, saving,
// printing, closing and merge codes are in message_editor_files.cpp.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QVBoxLayout>
#include <QWindow>

#include "cfgman/agentedit/file_picker.h"
#include "cfgman/templates/message_editor.h"

namespace cfgman {
namespace {

// Pairs of caption and pattern separated by "|", handed unchanged to pickFiles as the request's
// filter.
const char* const kAttachmentFilter =
    "All Files (*.*)|*.*|Compressed Files (*.ZIP)|*.ZIP|Text Files (*.TXT)|*.TXT|Document Files "
    "(*.DOC)|*.DOC|Sound Files (*.WAV)|*.WAV|HTML Document (*.HTM)|*.HTM";

// The local files a drag carries; none when it carries anything else
// (text, web addresses, folders), which the editor does not take.
QStringList droppedFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // All or nothing: a drag with one existing file and one folder carries no files at all, so the
    // whole drop is refused.
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile()) return {};
    files << url.toLocalFile();
  }
  return files;
}

// An empty key sequence leaves the action without a shortcut.
QAction* item(QMenu* menu, const QString& caption, const char* name, const QKeySequence& key = {}) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  if (!key.isEmpty()) a->setShortcut(key);
  return a;
}

}  // namespace

TfrmMessage::TfrmMessage(const QString& templatesFolder_) : templatesFolder(templatesFolder_) {
  setObjectName("frmMessage");
  // Closing the window destroys it, and the attachment scratch folder goes with it.
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  setWindowTitle(kNewTitle);

  lblFromName = new QLabel(this);
  lblFromName->setObjectName("lblFromName");
  lblFromName->setTextFormat(Qt::PlainText);
  lblFromName->hide();
  lblFromAddress = new QLabel(this);
  lblFromAddress->setObjectName("lblFromAddress");
  lblFromAddress->setTextFormat(Qt::PlainText);
  lblFromAddress->hide();

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  // The label is page 0 and shows first; clicking it swaps in the box.
  pnlSubject = new QStackedWidget(central);
  lblSubject = new QLabel(kSubjectPrompt, pnlSubject);
  lblSubject->setObjectName("lblSubject");
  lblSubject->setTextFormat(Qt::PlainText);
  lblSubject->setToolTip("Click here to enter the subject");
  lblSubject->setCursor(Qt::PointingHandCursor);
  edtSubject = new QLineEdit(pnlSubject);
  edtSubject->setObjectName("edtSubject");
  pnlSubject->addWidget(lblSubject);
  pnlSubject->addWidget(edtSubject);
  // The stack keeps the box's height, so swapping label and box does not move the body.
  pnlSubject->setFixedHeight(edtSubject->sizeHint().height());
  layout->addWidget(pnlSubject);

  splitter = new QSplitter(Qt::Vertical, central);
  REBody = new QPlainTextEdit(splitter);
  REBody->setObjectName("REBody");
  REBody->setLineWrapMode(QPlainTextEdit::NoWrap);
  REBody->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  REBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  REBody->setContextMenuPolicy(Qt::CustomContextMenu);
  lstVAttach = new QTreeWidget(splitter);
  lstVAttach->setObjectName("lstVAttach");
  lstVAttach->setHeaderHidden(true);
  lstVAttach->setRootIsDecorated(false);
  lstVAttach->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstVAttach->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstVAttach->setContextMenuPolicy(Qt::CustomContextMenu);
  splitter->addWidget(REBody);
  splitter->addWidget(lstVAttach);
  splitter->setChildrenCollapsible(false);
  layout->addWidget(splitter, 1);
  setCentralWidget(central);
  // The attachment list stays hidden until the first file is added.
  closeAttachmentPane();

  buildMenus();
  connectSignals();
  resize(560, 420);
}

TfrmMessage::~TfrmMessage() = default;

void TfrmMessage::buildEditItems(QMenu* menu, bool pasteShortcut) {
  connect(item(menu, "&Undo", "EditUndo", QKeySequence(Qt::CTRL | Qt::Key_Z)), &QAction::triggered,
          this, &TfrmMessage::EditUndo);
  connect(item(menu, "Cu&t", "EditCut", QKeySequence(Qt::CTRL | Qt::Key_X)), &QAction::triggered,
          this, &TfrmMessage::EditCut);
  connect(item(menu, "&Copy", "EditCopy", QKeySequence(Qt::CTRL | Qt::Key_C)), &QAction::triggered,
          this, &TfrmMessage::EditCopy);
  // Only the body's pop-up menu carries the Ctrl+V shortcut; the Edit menu's Paste has none.
  connect(item(menu, "&Paste", "EditPaste",
               pasteShortcut ? QKeySequence(Qt::CTRL | Qt::Key_V) : QKeySequence()),
          &QAction::triggered, this, &TfrmMessage::EditPaste);
  connect(item(menu, "&Select All...", "EditSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A)),
          &QAction::triggered, this, &TfrmMessage::EditSelectAll);
}

void TfrmMessage::buildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  FileOpen1 = item(file, "&Open...", "FileOpen1");
  FileSave1 = item(file, "&Save...", "FileSave1");
  FileSaveAs1 = item(file, "Save &As...", "FileSaveAs1");
  FilePrint1 = item(file, "&Print", "FilePrint1");
  file->addSeparator();
  Close1 = item(file, "&Close", "Close1");

  QMenu* edit = menuBar()->addMenu("&Edit");
  buildEditItems(edit, false);
  // These indexes follow the order of buildEditItems (Undo, Cut, Copy, Paste, Select All);
  // reordering that function changes which action each member holds.
  const QList<QAction*> editItems = edit->actions();
  EditUndo1 = editItems[0];
  EditCut1 = editItems[1];
  EditCopy1 = editItems[2];
  EditPaste1 = editItems[3];
  EditSelectAll1 = editItems[4];
  // The window's own shortcuts must not take the keys from the boxes, which
  // handle them themselves.
  for (QAction* a : editItems) a->setShortcutContext(Qt::WidgetShortcut);

  QMenu* insert = menuBar()->addMenu("&Insert");
  F1 = item(insert, "&Merge Code...", "F1");

  PopupMenuBody = new QMenu(this);
  PopupMenuBody->setObjectName("PopupMenuBody");
  buildEditItems(PopupMenuBody, true);
  for (QAction* a : PopupMenuBody->actions()) a->setShortcutContext(Qt::WidgetShortcut);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  NewAttachment1 = item(PopupMenu1, "New Attachment(s)...", "NewAttachment1");
  PopupMenu1->addSeparator();
  DeleteAttachment1 = item(PopupMenu1, "Remove Attachment(s)...", "DeleteAttachment1");
  // The attachment list is hidden while it is empty, so its pop-up menu
  // cannot add the first file: the Insert menu offers the same command.
  insert->addAction(NewAttachment1);
}

void TfrmMessage::connectSignals() {
  connect(FileOpen1, &QAction::triggered, this, &TfrmMessage::FileOpen);
  connect(FileSave1, &QAction::triggered, this, &TfrmMessage::FileSave);
  connect(FileSaveAs1, &QAction::triggered, this, &TfrmMessage::FileSaveAs);
  connect(FilePrint1, &QAction::triggered, this, &TfrmMessage::FilePrint);
  connect(Close1, &QAction::triggered, this, &TfrmMessage::Close1Click);
  connect(F1, &QAction::triggered, this, &TfrmMessage::F1Click);
  connect(NewAttachment1, &QAction::triggered, this, &TfrmMessage::NewAttachment1Click);
  connect(DeleteAttachment1, &QAction::triggered, this, &TfrmMessage::DeleteAttachment1Click);
  connect(edtSubject, &QLineEdit::textChanged, this, &TfrmMessage::edtSubjectChange);
  // Any change to the body, including filling it from a template, marks the editor as modified;
  // showEvent clears the flag once after the first fill.
  connect(REBody, &QPlainTextEdit::textChanged, this, [this] { modified_ = true; });
  // The requested point is in viewport coordinates and must be mapped to the screen for popup().
  connect(REBody, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenuBody->popup(REBody->viewport()->mapToGlobal(p)); });
  connect(lstVAttach, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // Run before the menu opens, so Remove is enabled only while rows are selected.
    PopupMenu1Popup();
    PopupMenu1->popup(lstVAttach->viewport()->mapToGlobal(p));
  });
  lblSubject->installEventFilter(this);
  edtSubject->installEventFilter(this);
  REBody->installEventFilter(this);
  // The viewport is watched as well, because drag and drop events arrive there, not at the
  // QPlainTextEdit itself.
  REBody->viewport()->installEventFilter(this);
}

void TfrmMessage::showEditor() {
  // Filled before it shows: an editor whose template cannot be shown
  // completely is not shown at all (the caller drops it).
  if (openedFromFile && !shownOnce_) SetMailMessage();
  followModal();
  show();
  raise();
  activateWindow();
}

void TfrmMessage::followModal() {
  // A modal dialog blocks every window that is not its own; an editor
  // opened from one becomes a window of that dialog so that it can be used
  // while the dialog stays open. It is not the dialog's child, so it lives
  // on after the dialog, and then belongs to the dialog below, if any.
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == this) return;
  // winId() forces native windows on both sides, so both windowHandle() calls return a window.
  modal->winId();
  winId();
  windowHandle()->setTransientParent(modal->windowHandle());
  // UniqueConnection keeps repeated showEditor calls from connecting twice. When the dialog goes,
  // followModal runs again and attaches to the modal widget active then, or stops if there is
  // none.
  connect(modal, &QObject::destroyed, this, &TfrmMessage::followModal, Qt::UniqueConnection);
}

void TfrmMessage::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show resets the flag, clearing the changes made by filling the template; later
  // shows keep real edits marked.
  if (shownOnce_) return;
  shownOnce_ = true;
  modified_ = false;
}

// Subject.

void TfrmMessage::lblSubjectClick() {
  pnlSubject->setCurrentWidget(edtSubject);
  edtSubject->setFocus();
}

void TfrmMessage::edtSubjectExit() {
  // An empty subject leaves the label with its previous text, either the prompt or the last
  // subject.
  if (!edtSubject->text().isEmpty()) lblSubject->setText(edtSubject->text());
}

void TfrmMessage::edtSubjectChange() {
  modified_ = true;
  // The title follows the subject, falling back to the new-message title while the subject is
  // empty.
  setWindowTitle(edtSubject->text().isEmpty() ? QString(kNewTitle) : edtSubject->text());
}

// The body gaining focus turns the subject back into its label.
void TfrmMessage::REBodyEnter() { pnlSubject->setCurrentWidget(lblSubject); }

bool TfrmMessage::REBodyKeyDown(const QKeyEvent* key) {
  // Shift+Tab usually arrives as Backtab; a Tab with Shift is also taken.
  const bool backTab = key->key() == Qt::Key_Backtab ||
                       (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
  // Returning true makes eventFilter consume the key, so the body neither indents nor moves the
  // focus on its own.
  if (backTab) lblSubjectClick();
  return backTab;
}

// Edit commands: undo and select all act on the body, cut, copy and paste
// on the box that has the focus.

QLineEdit* TfrmMessage::focusedSubject() const {
  // Null unless the subject box has the focus, so the edit commands fall through to the body
  // check.
  return focusWidget() == edtSubject ? edtSubject : nullptr;
}

void TfrmMessage::EditUndo() { REBody->undo(); }
void TfrmMessage::EditSelectAll() { REBody->selectAll(); }

// With the focus on neither box, the command does nothing.
void TfrmMessage::EditCut() {
  if (QLineEdit* s = focusedSubject())
    s->cut();
  else if (focusWidget() == REBody)
    REBody->cut();
}

void TfrmMessage::EditCopy() {
  if (QLineEdit* s = focusedSubject())
    s->copy();
  else if (focusWidget() == REBody)
    REBody->copy();
}

void TfrmMessage::EditPaste() {
  if (QLineEdit* s = focusedSubject())
    s->paste();
  else if (focusWidget() == REBody)
    REBody->paste();
}

// Attachments.

void TfrmMessage::addAttachmentRow(const QString& caption, const QString& path) {
  lstAtt << path;
  auto* row = new QTreeWidgetItem(lstVAttach, QStringList{caption});
  // Rows store their index into lstAtt rather than the path. DeleteAttachment1Click removes only
  // rows, so lstAtt keeps every path added since the last clearAttachments, and the stored indexes
  // keep pointing at their own path.
  row->setData(0, PathIndexRole, static_cast<int>(lstAtt.size() - 1));
  // File types without a system icon leave the row without one.
  const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
  if (!icon.isNull()) row->setIcon(0, icon);
  modified_ = true;
}

void TfrmMessage::openAttachmentPane() {
  lstVAttach->show();
  // The body gets about 70 percent of the height and the list 30 percent.
  splitter->setSizes({700, 300});
}

void TfrmMessage::closeAttachmentPane() { lstVAttach->hide(); }

void TfrmMessage::clearAttachments() {
  lstVAttach->clear();
  lstAtt.clear();
  closeAttachmentPane();
}

void TfrmMessage::AppMessage(const QStringList& files) {
  // Dropped files show their file name only; files picked from the menu show the full path.
  for (const QString& f : files) addAttachmentRow(QFileInfo(f).fileName(), f);
  if (!files.isEmpty()) openAttachmentPane();
}

void TfrmMessage::NewAttachment1Click() {
  FilePickRequest request{kAttachmentFilter, "", "", ""};
  request.title = "Select Attachment(s)";
  request.mode = PickMode::OpenMany;
  const QStringList files = pickFiles(this, request);
  for (const QString& f : files) addAttachmentRow(f, f);
  if (!files.isEmpty()) openAttachmentPane();
}

void TfrmMessage::DeleteAttachment1Click() {
  const QList<QTreeWidgetItem*> rows = lstVAttach->selectedItems();
  if (rows.isEmpty()) return;
  // Deleting the items also removes them from the tree.
  qDeleteAll(rows);
  modified_ = true;
  // The pane hides again once its last row is gone.
  if (lstVAttach->topLevelItemCount() == 0) closeAttachmentPane();
}

void TfrmMessage::PopupMenu1Popup() {
  DeleteAttachment1->setEnabled(!lstVAttach->selectedItems().isEmpty());
}

// Dropped files.

void TfrmMessage::dragEnterEvent(QDragEnterEvent* event) {
  // A drag that is not accepted here is never offered a drop.
  if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TfrmMessage::dropEvent(QDropEvent* event) {
  const QStringList files = droppedFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  AppMessage(files);
}

bool TfrmMessage::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // The release is consumed, so a click on the label only opens the subject box.
  if (watched == lblSubject && t == QEvent::MouseButtonRelease) {
    lblSubjectClick();
    return true;
  }
  // The focus-out is watched, not consumed, so the box still loses the focus normally.
  if (watched == edtSubject && t == QEvent::FocusOut) edtSubjectExit();
  if (watched == REBody && t == QEvent::FocusIn) REBodyEnter();
  if (watched == REBody && t == QEvent::KeyPress && REBodyKeyDown(static_cast<QKeyEvent*>(event)))
    return true;
  // Files dragged over the body are attached; text dragged there is the
  // body's own.
  if (watched == REBody->viewport() &&
      (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop)) {
    // Drag enter, drag move and drop events all derive from QDropEvent, so the cast holds for the
    // three types checked above.
    auto* d = static_cast<QDropEvent*>(event);
    if (!droppedFiles(d->mimeData()).isEmpty()) {
      // The drop attaches the files; enter and move are only accepted, so the cursor shows that a
      // drop is allowed.
      if (t == QEvent::Drop)
        dropEvent(d);
      else
        d->acceptProposedAction();
      // Consumed, so the body does not paste the files' addresses as text.
      return true;
    }
  }
  // All other events, including text drags, go on to the body as usual.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace cfgman
