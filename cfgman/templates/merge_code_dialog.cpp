/*
 * Implements the "Insert Merge Code" dialog and the text of a merge code. The category list on the
 * left and the kCategories table share their order. Selecting a row shows that category's panel
 * and records its code. The entry lists in the panels copy their captions into the value box on
 * click, key release or double-click, and double-click also accepts. The caller reads mergeCode()
 * after the dialog is accepted.
 */
#include "cfgman/templates/merge_code_dialog.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <iterator>

#include "cfgman/status/ok_cancel.h"

namespace cfgman {
namespace {

// Row i of the category list is kCategories[i]: the icons, the panel visibility in
// lstVCatagoryChange and categoryCode_ all rely on this order.
struct Category {
  const char* shown;
  const char* code;
};
const Category kCategories[] = {{"Reply to Header", "REPLYHEADER"}, {"System", "SYSTEM"}};

// Only a to z change, so an accented letter or a digit passes unchanged whatever the locale.
QString upperAsciiText(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c >= QChar('a') && c <= QChar('z')) c = QChar(c.unicode() - 'a' + 'A');
  return out;
}

}  // namespace

// mergeCodeText("system", "CurrentNode") gives "<<SYSTEM~CURRENTNODE>>".
QString mergeCodeText(const QString& categoryCode, const QString& value) {
  return "<<" + upperAsciiText(categoryCode) + "~" + upperAsciiText(value) + ">>";
}

TfrmUpdateField::TfrmUpdateField(QWidget* parent) : QDialog(parent) {
  setObjectName("frmUpdateField");
  setWindowTitle("Insert Merge Code");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top, 1);

  auto* left = new QVBoxLayout;
  auto* lblCategories = new QLabel("&Categories", this);
  lstVCatagory = new QListWidget(this);
  lstVCatagory->setObjectName("lstVCatagory");
  lstVCatagory->setViewMode(QListView::IconMode);
  lstVCatagory->setIconSize(QSize(32, 32));
  lstVCatagory->setMovement(QListView::Static);
  lstVCatagory->setFlow(QListView::TopToBottom);
  lstVCatagory->setSelectionMode(QAbstractItemView::SingleSelection);
  // Indexed together with kCategories, so both arrays need the same length and order.
  const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxQuestion, QStyle::SP_ComputerIcon};
  for (std::size_t i = 0; i < std::size(kCategories); ++i)
    lstVCatagory->addItem(
        new QListWidgetItem(style()->standardIcon(icons[i]), kCategories[i].shown));
  // Equal cells, so the pictures and their captions stand in one column.
  int widest = 0;
  for (const auto& c : kCategories)
    widest = std::max(widest, lstVCatagory->fontMetrics().horizontalAdvance(c.shown));
  // Width is the widest caption plus 24; height is the 32-pixel icon, two text lines and 8. With a
  // 16-pixel font height, that is 32 + 32 + 8 = 72.
  lstVCatagory->setGridSize(QSize(widest + 24, 32 + 2 * lstVCatagory->fontMetrics().height() + 8));
  // Each item takes the grid size as well, so every cell is the same size.
  for (int i = 0; i < lstVCatagory->count(); ++i) lstVCatagory->item(i)->setSizeHint(lstVCatagory->gridSize());
  lblCategories->setBuddy(lstVCatagory);
  left->addWidget(lblCategories);
  left->addWidget(lstVCatagory, 1);
  top->addLayout(left);

  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("How to:", this));
  pnlReplyHeader = panel(
      "Header fields of the message being replied to can be placed into the reply. For example, to "
      "begin the reply with the name of the person who sent the message, start the body with "
      "Dear <<REPLYHEADER~FROMNAME>>,",
      lstVPos, "lstVPos", {"Subject", "FromName", "Date", "To", "CC"});
  pnlSystem = panel(
      "System merge codes give information about the account that is processing the message. For "
      "example, <<SYSTEM~CURRENTNODEADDRESS>> places the e-mail address of the account into the "
      "reply.",
      lstVPos2, "lstVPos2", {"CURRENTNODE", "CURRENTNODEADDRESS"});
  right->addWidget(pnlReplyHeader, 1);
  right->addWidget(pnlSystem, 1);
  top->addLayout(right, 1);

  auto* lblValue = new QLabel("&Value to be Inserted", this);
  edtValue = new QLineEdit(this);
  edtValue->setObjectName("edtValue");
  lblValue->setBuddy(edtValue);
  layout->addWidget(lblValue);
  layout->addWidget(edtValue);

  // Names are set after the shared helper creates the buttons, so the dialog's objects can be
  // found by name.
  const OkCancel buttons = addOkCancel(this, layout);
  btnOK = buttons.ok;
  btnOK->setObjectName("btnOK");
  btnCancel = buttons.cancel;
  btnCancel->setObjectName("btnCancel");

  // Connected before FormShow, so that selecting row 0 there runs lstVCatagoryChange. That hides
  // the System panel and sets categoryCode_ to REPLYHEADER.
  connect(lstVCatagory, &QListWidget::itemSelectionChanged, this,
          &TfrmUpdateField::lstVCatagoryChange);
  connect(lstVPos, &QTreeWidget::itemClicked, this, &TfrmUpdateField::lstVPosClick);
  connect(lstVPos, &QTreeWidget::itemDoubleClicked, this, &TfrmUpdateField::lstVPosDblClick);
  connect(lstVPos2, &QTreeWidget::itemClicked, this, &TfrmUpdateField::lstVPos2Click);
  connect(lstVPos2, &QTreeWidget::itemDoubleClicked, this, &TfrmUpdateField::lstVPos2DblClick);
  // Created for one insertion: it opens as it is shown.
  FormShow();
}

// Builds the explanation and its entry list, and returns the created list through `list`. The
// event filter lets key releases in the list reach eventFilter.
QWidget* TfrmUpdateField::panel(const QString& text, QTreeWidget*& list, const char* name,
                                const QStringList& entries) {
  auto* p = new QWidget(this);
  auto* l = new QVBoxLayout(p);
  l->setContentsMargins(0, 0, 0, 0);
  auto* t = new QLabel(text, p);
  t->setWordWrap(true);
  // Plain text, so "<<REPLYHEADER~FROMNAME>>" in the explanation is shown literally instead of
  // being read as markup.
  t->setTextFormat(Qt::PlainText);
  l->addWidget(t);
  list = new QTreeWidget(p);
  list->setObjectName(name);
  list->setHeaderLabels({"Possible Uses"});
  list->setRootIsDecorated(false);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (const QString& e : entries) list->addTopLevelItem(new QTreeWidgetItem(QStringList{e}));
  list->installEventFilter(this);
  l->addWidget(list, 1);
  return p;
}

void TfrmUpdateField::FormShow() { lstVCatagory->setCurrentRow(0); }

void TfrmUpdateField::lstVCatagoryChange() {
  const int row = lstVCatagory->currentRow();
  // With no current row the previous panel and code stay.
  if (row < 0) return;
  pnlReplyHeader->setVisible(row == 0);
  pnlSystem->setVisible(row == 1);
  // Only the code changes; the value box keeps its text, so the value typed earlier combines with
  // the new category.
  categoryCode_ = kCategories[row].code;
}

void TfrmUpdateField::copyEntry(const QTreeWidget* list) {
  // With no current item the value box is left as it is.
  if (const QTreeWidgetItem* item = list->currentItem()) edtValue->setText(item->text(0));
}

void TfrmUpdateField::lstVPosClick() { copyEntry(lstVPos); }
void TfrmUpdateField::lstVPosKeyUp() { copyEntry(lstVPos); }
void TfrmUpdateField::lstVPos2Click() { copyEntry(lstVPos2); }
void TfrmUpdateField::lstVPos2KeyUp() { copyEntry(lstVPos2); }

// The entry is copied before accept, so mergeCode() after exec() sees the double-clicked caption.
void TfrmUpdateField::lstVPosDblClick() {
  copyEntry(lstVPos);
  accept();
}

void TfrmUpdateField::lstVPos2DblClick() {
  copyEntry(lstVPos2);
  accept();
}

bool TfrmUpdateField::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease) {
    if (watched == lstVPos)
      lstVPosKeyUp();
    else if (watched == lstVPos2)
      lstVPos2KeyUp();
  }
  // Key releases are watched, not consumed: the list still moves its current item, and the copy
  // follows it.
  return QDialog::eventFilter(watched, event);
}

}  // namespace cfgman
