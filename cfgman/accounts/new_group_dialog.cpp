/*
 * Builds the dialog that asks for a new folder's name. It shows an explanation, a labelled
 * edtGroupName field that the caller reads after accept(), and OK and Cancel buttons wired to
 * accept() and reject().
 */
#include "cfgman/accounts/new_group_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cfgman {

TfrmNewGroup::TfrmNewGroup(QWidget* parent) : QDialog(parent) {
  setObjectName("frmNewGroup");
  setWindowTitle("Create New Folder");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel("A folder is used to catagorize the various accounts in an organization.", this);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* prompt = new QLabel("Please enter the new folder name", this);
  layout->addWidget(prompt);
  edtGroupName = new QLineEdit(this);
  edtGroupName->setObjectName("edtGroupName");
  prompt->setBuddy(edtGroupName);
  // Room for a folder name of some length.
  setMinimumWidth(fontMetrics().averageCharWidth() * 50);
  layout->addWidget(edtGroupName);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("OK");
  // OK is the default button, so pressing Enter in the name field accepts the dialog.
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Focus starts in the name field, so the user can type at once.
  edtGroupName->setFocus();
}

}  // namespace cfgman
