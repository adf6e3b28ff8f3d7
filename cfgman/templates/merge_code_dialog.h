// TfrmUpdateField, "Insert Merge Code": the catalogue of merge codes. The
// categories "Reply to Header" (code REPLYHEADER) and "System" (code SYSTEM)
// are listed on the left; the selected category's panel alone shows on the
// right with its explanation and its "Possible Uses". Selecting a category
// makes its code the one inserted and keeps the value box's text; clicking
// an entry, or releasing a key in an entry list, copies the caption of the
// entry under the focus into the value box; double-clicking an entry closes
// the dialog with OK. The dialog opens with "Reply to Header" selected.
// mergeCode() is "<<" CODE "~" VALUE ">>" with code and value upper-cased
// (letters a to z only), as the processor reads it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>

namespace cfgman {

// "<<" + code + "~" + value + ">>", both upper-cased (a to z only).
QString mergeCodeText(const QString& categoryCode, const QString& value);

class TfrmUpdateField : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmUpdateField(QWidget* parent = nullptr);

  // The code of the selected category ("REPLYHEADER" or "SYSTEM").
  QString categoryCode() const { return categoryCode_; }
  QString mergeCode() const { return mergeCodeText(categoryCode_, edtValue->text()); }

  QListWidget* lstVCatagory;
  QWidget* pnlReplyHeader;
  QWidget* pnlSystem;
  QTreeWidget* lstVPos;
  QTreeWidget* lstVPos2;
  QLineEdit* edtValue;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 public Q_SLOTS:
  void FormShow();
  void lstVCatagoryChange();
  void lstVPosClick();
  void lstVPosKeyUp();
  void lstVPosDblClick();
  void lstVPos2Click();
  void lstVPos2KeyUp();
  void lstVPos2DblClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* panel(const QString& text, QTreeWidget*& list, const char* name,
                 const QStringList& entries);
  void copyEntry(const QTreeWidget* list);

  QString categoryCode_;
};

}  // namespace cfgman
