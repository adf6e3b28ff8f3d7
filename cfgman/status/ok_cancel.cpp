/*
 * Builds the dialog's OK and Cancel row: a stretch pushes both buttons right, OK becomes the
 * default, and the clicks accept or reject the dialog.
 */
#include "cfgman/status/ok_cancel.h"

#include <QBoxLayout>

namespace cfgman {

OkCancel addOkCancel(QDialog* dialog, QBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  OkCancel b{new QPushButton("OK", dialog), new QPushButton("Cancel", dialog)};
  b.ok->setDefault(true);
  row->addWidget(b.ok);
  row->addWidget(b.cancel);
  layout->addLayout(row);
  QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return b;
}

}  // namespace cfgman
