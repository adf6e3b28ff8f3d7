/*
 * Maps each node kind of the account tree to a standard icon of the application's current style.
 */
#include "cfgman/accounts/tree_icons.h"

#include <QApplication>
#include <QStyle>

namespace cfgman {

QIcon treeIcon(NodeKind kind) {
  QStyle* style = QApplication::style();
  switch (kind) {
    case NodeKind::Root: return style->standardIcon(QStyle::SP_ComputerIcon);
    case NodeKind::Folder: return style->standardIcon(QStyle::SP_DirIcon);
    case NodeKind::Account: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case NodeKind::Agent: return style->standardIcon(QStyle::SP_FileIcon);
  }
  // Reached only for a value outside the four listed kinds; it gives an empty icon.
  return {};
}

}  // namespace cfgman
