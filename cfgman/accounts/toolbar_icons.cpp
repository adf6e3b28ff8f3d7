/*
 * Builds a tab page's toolbar holding New, Modify and Delete actions with the style's standard
 * icons. It returns the bar and the three actions together in a TabToolbar.
 */
#include "cfgman/accounts/toolbar_icons.h"

#include <QAction>
#include <QLayout>
#include <QStyle>
#include <QToolBar>

namespace cfgman {

TabToolbar addTabToolbar(QWidget* sheet, QLayout* layout, const QString& namePrefix) {
  auto* bar = new QToolBar(sheet);
  QStyle* style = bar->style();
  auto button = [&](const char* caption, QStyle::StandardPixmap image) {
    QAction* a = bar->addAction(style->standardIcon(image), caption);
    // With an empty prefix the actions stay unnamed. With the prefix "tb" they become tbNew,
    // tbModify and tbDelete.
    if (!namePrefix.isEmpty()) a->setObjectName(namePrefix + caption);
    return a;
  };
  // Brace initialisation runs left to right, so the buttons appear as New, Modify, Delete.
  TabToolbar t{bar, button("New", QStyle::SP_FileIcon), button("Modify", QStyle::SP_FileDialogDetailedView),
               button("Delete", QStyle::SP_TrashIcon)};
  t.modifyItem->setEnabled(false);
  t.deleteItem->setEnabled(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setMovable(false);
  bar->setFloatable(false);
  layout->addWidget(bar);
  return t;
}

}  // namespace cfgman
