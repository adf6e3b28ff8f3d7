// The New, Modify and Delete buttons of the main window's tab toolbars: each
// gets an image from the style (so it matches the desktop's theme) with its
// caption beside it, and the toolbar keeps its place (it is not a floating,
// movable bar inside a tab page).
#pragma once

class QAction;
class QToolBar;

namespace cfgman {

void styleTabToolbar(QToolBar* bar, QAction* newItem, QAction* modifyItem, QAction* deleteItem);

}  // namespace cfgman
