// The OK / Cancel row of a dialog: the two buttons right-aligned at the foot
// of `layout`, OK the default button and accepting the dialog, Cancel (and
// so Escape) rejecting it.
#pragma once

#include <QDialog>
#include <QPushButton>

class QBoxLayout;

namespace cfgman {

struct OkCancel {
  QPushButton* ok;
  QPushButton* cancel;
};
OkCancel addOkCancel(QDialog* dialog, QBoxLayout* layout);

}  // namespace cfgman
