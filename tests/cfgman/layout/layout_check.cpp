/*
 * Lists layout faults of a window as text lines, each beginning with the given name. layoutFaults
 * first processes pending events. It then compares the window with its minimum size hint and
 * checks each shown label and tab bar. It also checks each horizontal header that belongs directly
 * to a shown item view. layoutFaultsOfAllPages shows the window and checks it once. It checks
 * again on every tab of every QTabWidget, restoring each one's current tab, and on every wizard
 * page, which it reaches by restarting at that page. Repeated lines are dropped at the end.
 */
#include "layout_check.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QWizard>

namespace cfgman::testing {
namespace {

// isVisibleTo only looks at the ancestors up to the window, which is true even while the window
// itself is hidden; isVisible adds that the widget really is on screen.
bool shown(const QWidget* w, const QWidget& window) { return w->isVisibleTo(&window) && w->isVisible(); }

// A fault names the widget's class and at most 40 characters of its text; a 60-character label
// shows as "QLabel " plus its first 40.
QString what(const QWidget* w, const QString& text) {
  return QString("%1 %2").arg(w->metaObject()->className(), text.left(40));
}

void checkLabel(QLabel* l, const QString& name, QStringList& faults) {
  const QString text = l->text();
  // Labels with no text, or ones showing a pixmap, have no text to cut off.
  if (text.isEmpty() || l->pixmap().isNull() == false) return;
  if (l->wordWrap()) {
    // A wrapped label is cut off when its height is below what its text needs at its current
    // width.
    if (l->height() < l->heightForWidth(l->width()))
      faults << name + ": wrapped text cut off: " + what(l, text);
  } else if (l->width() < l->minimumSizeHint().width()) {
    faults << name + ": text cut off: " + what(l, text);
  }
  // An '&' followed by anything but another '&' or a space counts as a mnemonic; without a buddy
  // it has no field to move the focus to.
  static const QRegularExpression mnemonic("&[^& ]");
  if (text.contains(mnemonic) && !l->buddy()) faults << name + ": mnemonic without a field: " + text;
}

void checkHeader(QHeaderView* h, const QString& name, QStringList& faults) {
  if (h->isHidden() || !h->model()) return;
  for (int i = 0; i < h->count(); ++i) {
    const QString caption = h->model()->headerData(i, h->orientation()).toString();
    if (h->isSectionHidden(i) || caption.isEmpty()) continue;
    // The section needs its caption and the header's own padding.
    const int needed = h->fontMetrics().horizontalAdvance(caption) + 8;
    if (h->sectionSize(i) < needed) faults << name + ": column too narrow for its caption: " + caption;
  }
}

}  // namespace

QStringList layoutFaults(QWidget& window, const QString& name) {
  // Pending layout and resize events are handled first, so the sizes read below are current.
  QApplication::processEvents();
  QStringList faults;
  // A window with no layout can give an invalid hint; the size check is skipped then.
  const QSize least = window.minimumSizeHint();
  if (least.isValid() && (window.width() < least.width() || window.height() < least.height()))
    faults << QString("%1: window %2x%3 smaller than its layout needs (%4x%5)")
                  .arg(name)
                  .arg(window.width())
                  .arg(window.height())
                  .arg(least.width())
                  .arg(least.height());
  for (QLabel* l : window.findChildren<QLabel*>())
    if (shown(l, window)) checkLabel(l, name, faults);
  for (QTabBar* t : window.findChildren<QTabBar*>())
    if (shown(t, window) && t->width() < t->sizeHint().width())
      faults << name + ": tab bar cannot show all its tabs";
  for (QAbstractItemView* v : window.findChildren<QAbstractItemView*>()) {
    if (!shown(v, window)) continue;
    for (QHeaderView* h : v->findChildren<QHeaderView*>()) {
      // Only horizontal headers owned directly by this view are checked; this skips vertical
      // headers and the headers of views nested inside it.
      if (h->orientation() != Qt::Horizontal || h->parent() != v || !shown(h, window)) continue;
      checkHeader(h, name, faults);
      // Columns wider than the viewport count as a fault unless the horizontal scroll bar is
      // switched off.
      if (v->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && h->length() > v->viewport()->width())
        faults << name + ": columns wider than their list: " + v->objectName();
    }
  }
  return faults;
}

QStringList layoutFaultsOfAllPages(QWidget& window, const QString& name) {
  window.show();
  QApplication::processEvents();
  QStringList faults = layoutFaults(window, name);
  for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      faults << layoutFaults(window, name + " / " + tabs->tabText(i));
    }
    // The tab that was current is put back, so later checks and the caller see the window as it
    // was.
    tabs->setCurrentIndex(current);
  }
  if (auto* wizard = qobject_cast<QWizard*>(&window)) {
    for (int id : wizard->pageIds()) {
      // setStartId followed by restart makes page `id` the current page.
      wizard->setStartId(id);
      wizard->restart();
      faults << layoutFaults(window, name + " / " + wizard->page(id)->title());
    }
  }
  // Identical lines are kept only once.
  faults.removeDuplicates();
  return faults;
}

}  // namespace cfgman::testing
