// Looks over a shown window the way a demanding user would and lists what is
// wrong with its layout, one line per fault naming the window and the part:
// a label whose text is cut off (too narrow, or a wrapped text too low), a
// window smaller than the least its layout needs, a tab bar that cannot show
// all its tabs, a list column narrower than its caption, list columns that
// need a horizontal scroll bar at first show, and a mnemonic label ("&X")
// without a field to jump to. Hidden parts are not looked at.
#pragma once

#include <QStringList>
#include <QWidget>

namespace cfgman::testing {

QStringList layoutFaults(QWidget& window, const QString& name);

// Shows the window and looks it over with every tab page of every tab
// widget and, for a wizard, every page in turn.
QStringList layoutFaultsOfAllPages(QWidget& window, const QString& name);

}  // namespace cfgman::testing
