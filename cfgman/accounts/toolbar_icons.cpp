#include "cfgman/accounts/toolbar_icons.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>

namespace cfgman {

void styleTabToolbar(QToolBar* bar, QAction* newItem, QAction* modifyItem, QAction* deleteItem) {
  QStyle* style = bar->style();
  newItem->setIcon(style->standardIcon(QStyle::SP_FileIcon));
  modifyItem->setIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
  deleteItem->setIcon(style->standardIcon(QStyle::SP_TrashIcon));
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setMovable(false);
  bar->setFloatable(false);
}

}  // namespace cfgman
