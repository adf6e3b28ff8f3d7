/*
 * Builds the Preferences dialog from three tab builders and exposes the connection method through
 * method and setMethod. Each builder both lays out its page and stores its widgets in the dialog's
 * member pointers, so the builders must run before any code that uses those pointers, such as the
 * radio button connections after the loop. Each time the dialog is shown, and each time a method
 * button is clicked, the dial-up connection box and its label are enabled only while dial-up is
 * chosen.
 */
#include "cfgman/preferences/pref_dialog.h"

#include "cfgman/preferences/folder_picker.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>
#include <utility>

namespace cfgman {
namespace {

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

}  // namespace

TfrmPref::TfrmPref(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPref");
  setWindowTitle("Preferences");
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  // Each tab caption is paired with the member function that fills that tab.
  const std::pair<const char*, void (TfrmPref::*)(QWidget*, QVBoxLayout*)> tabs[] = {
      {"Connection", &TfrmPref::buildConnectionTab},
      {"Folders", &TfrmPref::buildFoldersTab},
      {"Misc.", &TfrmPref::buildMiscTab}};
  for (const auto& [caption, build] : tabs) {
    auto* tab = new QWidget(this);
    auto* tabLayout = new QVBoxLayout(tab);
    (this->*build)(tab, tabLayout);
    // The stretch keeps each page's controls at the top instead of spreading them down the page.
    tabLayout->addStretch(1);
    PageControl1->addTab(tab, caption);
  }
  layout->addWidget(PageControl1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  // The texts are set explicitly so that the buttons read OK and Cancel instead of the style's or
  // locale's own labels.
  btnOK->setText("OK");
  btnOK->setDefault(true);
  btnCancel = buttons->button(QDialogButtonBox::Cancel);
  btnCancel->setText("Cancel");
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Connected only after buildConnectionTab has created the three buttons. clicked fires on user
  // clicks, not on setChecked, so setMethod does not refresh the enabled state; showEvent does
  // that.
  for (QRadioButton* b : {optLAN, optManual, optDUN}) connect(b, &QRadioButton::clicked, this, &TfrmPref::optDUNClick);
}

void TfrmPref::buildConnectionTab(QWidget* tab, QVBoxLayout* layout) {
  layout->addWidget(wrappedLabel("Karvix is designed to work over a dedicated connection to the Internet, such as a "
                                 "T1 or a dedicated ISDN line. If you reach the Internet through a modem, you may "
                                 "select a dial-up connection below.",
                                 tab));
  layout->addWidget(new QLabel("What method do you want to use to connect to the Internet?", tab));
  optLAN = new QRadioButton("I use a &LAN connection", tab);
  optLAN->setObjectName("optLAN");
  optManual = new QRadioButton("I connect &manually", tab);
  optManual->setObjectName("optManual");
  optDUN = new QRadioButton("I use &Dial-up networking", tab);
  optDUN->setObjectName("optDUN");
  for (QRadioButton* b : {optLAN, optManual, optDUN}) layout->addWidget(b);
  // LAN starts checked, the same default connectMethodOf gives a missing value.
  optLAN->setChecked(true);
  lblRAS = new QLabel("Please &specify a default connection for use with e-mail.", tab);
  RASComboBox = new QComboBox(tab);
  RASComboBox->setObjectName("RASComboBox");
  // Not editable, so only a listed connection can be chosen.
  RASComboBox->setEditable(false);
  lblRAS->setBuddy(RASComboBox);
  layout->addWidget(lblRAS);
  layout->addWidget(RASComboBox);
}

void TfrmPref::buildFoldersTab(QWidget* tab, QVBoxLayout* layout) {
  layout->addWidget(wrappedLabel("The folder locations control where this Karvix system resides.  You could use the "
                                 "Configuration Manager from any system provided you have access to the directories.",
                                 tab));
  auto* grid = new QGridLayout;
  struct Row {
    const char* caption;
    const char* name;
    QLineEdit** box;
    QPushButton** button;
  };
  // Each row pairs a caption and an object name with the addresses of the member pointers to fill,
  // so one loop builds all four lines.
  const Row rows[] = {{"&Messages", "edtMessagesPath", &edtMessagesPath, &btnMessagesPath},
                      {"&Agents", "edtAgentsPath", &edtAgentsPath, &btnAgentsPath},
                      {"&Databases", "edtDatabases", &edtDatabases, &btnDatabases},
                      {"&Templates", "edtTemplates", &edtTemplates, &btnTemplates}};
  int r = 0;
  for (const Row& row : rows) {
    auto* label = new QLabel(row.caption, tab);
    *row.box = new QLineEdit(tab);
    (*row.box)->setObjectName(row.name);
    label->setBuddy(*row.box);
    *row.button = new QPushButton("..", tab);
    (*row.button)->setAutoDefault(false);
    // Copied to a local so that the lambda captures the line edit itself and not the Row, which
    // goes out of scope when this function returns.
    QLineEdit* box = *row.box;
    connect(*row.button, &QPushButton::clicked, this, [this, box] {
      // The picker starts in the folder typed; Cancel leaves the box untouched, and a chosen
      // folder is written with a trailing separator through folderValue.
      if (const std::optional<QString> folder = pickFolder(this, box->text())) box->setText(folderValue(*folder));
    });
    grid->addWidget(label, r, 0);
    grid->addWidget(*row.box, r, 1);
    grid->addWidget(*row.button, r, 2);
    ++r;
  }
  layout->addLayout(grid);
}

void TfrmPref::buildMiscTab(QWidget* tab, QVBoxLayout* layout) {
  layout->addWidget(new QLabel("Miscellaneous options and settings", tab));
  chkDisableSounds = new QCheckBox("Disable all &sound effects", tab);
  chkDisableSounds->setObjectName("chkDisableSounds");
  layout->addWidget(chkDisableSounds);
}

ConnectMethod TfrmPref::method() const {
  // Manual is checked before dial-up; with neither checked, LAN is reported.
  if (optManual->isChecked()) return ConnectMethod::Manual;
  if (optDUN->isChecked()) return ConnectMethod::Ras;
  return ConnectMethod::Lan;
}

void TfrmPref::setMethod(ConnectMethod m) {
  (m == ConnectMethod::Manual ? optManual : m == ConnectMethod::Ras ? optDUN : optLAN)->setChecked(true);
}

void TfrmPref::FormShow() { optDUNClick(); }

void TfrmPref::optDUNClick() {
  const bool dialUp = optDUN->isChecked();
  RASComboBox->setEnabled(dialUp);
  lblRAS->setEnabled(dialUp);
}

void TfrmPref::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Every show, spontaneous or not, refreshes the enabled state, which also covers a method set
  // through setMethod while the dialog was hidden.
  FormShow();
}

}  // namespace cfgman
