// TfrmPref, "Preferences": three tabs and OK (default) / Cancel.
//   "Connection": how the machine reaches the Internet (optLAN, checked in a
//     new dialog, optManual, optDUN) and the default dial-up entry
//     (RASComboBox, a drop-down list, with its label lblRAS); the list and its
//     label are enabled exactly while optDUN is checked: when the dialog is
//     shown (FormShow) and after a click on any of the three buttons
//     (optDUNClick).
//   "Folders": edtMessagesPath, edtAgentsPath, edtDatabases, edtTemplates,
//     each with a ".." button beside it that picks a folder (folder_picker.h)
//     and puts it into the box, ending with the separator.
//   "Misc.": chkDisableSounds.
// The dialog only holds the values; filling it and storing them is done by
// cfgman/preferences/preferences.h.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "cfgman/preferences/connect_method.h"

namespace cfgman {

class TfrmPref : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPref(QWidget* parent = nullptr);

  ConnectMethod method() const;
  void setMethod(ConnectMethod m);

  QTabWidget* PageControl1;
  QRadioButton* optLAN;
  QRadioButton* optManual;
  QRadioButton* optDUN;
  QLabel* lblRAS;
  QComboBox* RASComboBox;
  QLineEdit* edtMessagesPath;
  QLineEdit* edtAgentsPath;
  QLineEdit* edtDatabases;
  QLineEdit* edtTemplates;
  QPushButton* btnMessagesPath;
  QPushButton* btnAgentsPath;
  QPushButton* btnDatabases;
  QPushButton* btnTemplates;
  QCheckBox* chkDisableSounds;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 public Q_SLOTS:
  void FormShow();
  void optDUNClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildConnectionTab(QWidget* tab, QVBoxLayout* layout);
  void buildFoldersTab(QWidget* tab, QVBoxLayout* layout);
  void buildMiscTab(QWidget* tab, QVBoxLayout* layout);
};

}  // namespace cfgman
