/*
 * Builds the shared pieces of the two agent dialogs: a flat, read-only list view sized so its
 * column widths fit without a horizontal scroll bar, an "&Add" button row beneath it, and one
 * callback joined to row insertion, removal and reset. The holder must already have a vertical
 * layout, because both builders add to it.
 */
#include "cfgman/agentedit/entry_list.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace cfgman {

QTreeWidget* entryList(QWidget* holder, const char* name, const QStringList& columns, const QList<int>& widths,
                       QAbstractItemView::SelectionMode selection) {
  auto* list = new QTreeWidget(holder);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setHeaderLabels(columns);
  // The columns show side by side without a horizontal scroll bar (the
  // stretched last one is never narrower than the header's least size).
  int total = 0;
  for (int i = 0; i < widths.size(); ++i) {
    list->setColumnWidth(i, widths[i]);
    // A width below the header's least section size counts at that size. With {150, 185, 0}, the
    // third column adds the least size, not 0.
    total += std::max(widths[i], list->header()->minimumSectionSize());
  }
  list->setMinimumWidth(total + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width());
  list->setSelectionMode(selection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  holder->layout()->addWidget(list);
  return list;
}

QPushButton* addButton(QWidget* holder) {
  auto* row = new QHBoxLayout;
  auto* b = new QPushButton("&Add", holder);
  row->addWidget(b);
  row->addStretch(1);
  static_cast<QVBoxLayout*>(holder->layout())->addLayout(row);
  return b;
}

void onRowsChanged(QTreeWidget* list, QObject* ctx, std::function<void()> f) {
  // Each lambda holds its own copy of the callback. Passing ctx as the context lets
  // stopRowsChanged find these connections.
  QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, ctx, [f] { f(); });
  QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, ctx, [f] { f(); });
  QObject::connect(list->model(), &QAbstractItemModel::modelReset, ctx, [f] { f(); });
}

void stopRowsChanged(QTreeWidget* list, QObject* ctx) { QObject::disconnect(list->model(), nullptr, ctx, nullptr); }

}  // namespace cfgman
