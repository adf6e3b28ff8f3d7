// The New, Modify and Delete buttons of the main window's tab toolbars: each
// gets an image from the style (so it matches the desktop's theme) with its
// caption beside it, and the toolbar keeps its place (it is not a floating,
// movable bar inside a tab page). Modify and Delete start disabled: they
// wait for a selection.
#pragma once

#include <QString>

class QAction;
class QLayout;
class QToolBar;
class QWidget;

namespace cfgman {

struct TabToolbar {
  QToolBar* bar;
  QAction *newItem, *modifyItem, *deleteItem;
};

// The toolbar of tab page `sheet`, added to its `layout`; with `namePrefix`
// the buttons are named namePrefix + "New", "Modify" and "Delete".
TabToolbar addTabToolbar(QWidget* sheet, QLayout* layout, const QString& namePrefix = {});

}  // namespace cfgman
