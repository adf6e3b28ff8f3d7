/*
 * Builds the small widgets that the restriction dialogs and tabs are made of. These are
 * word-wrapped labels and a bold variant, a tip panel with a bold "Quick Tip:" heading over one
 * wrapped label per line, and a one-column list set beside a top-aligned column of buttons. Each
 * list item keeps its record number under RecnoRole: addRecordItem stores it, and selectedRecno
 * reads it back, with 0 standing for no selection.
 */
#include "cfgman/rules/dialog_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace cfgman {

QLabel* wrappedLabel(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

QLabel* boldLabel(QWidget* parent, const QString& text) {
  QLabel* l = wrappedLabel(parent, text);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QWidget* tipPanel(QWidget* parent, const QStringList& lines) {
  auto* tip = new QWidget(parent);
  tip->setObjectName("panelTip");
  auto* l = new QVBoxLayout(tip);
  l->addWidget(boldLabel(tip, "Quick Tip:"));
  for (const QString& line : lines) l->addWidget(wrappedLabel(tip, line));
  return tip;
}

QTreeWidget* recordList(QWidget* parent, QBoxLayout* layout, const char* name,
                        const QString& header, int width,
                        std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setHeaderLabels({header});
  list->setColumnWidth(0, width);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  row->addWidget(list, 1);
  auto* column = new QVBoxLayout;
  for (QPushButton* b : buttons) {
    // Keeps a focused button from becoming the dialog's default, so Enter does not press it.
    b->setAutoDefault(false);
    column->addWidget(b);
  }
  column->addStretch(1);
  row->addLayout(column);
  layout->addLayout(row, 1);
  return list;
}

void addRecordItem(QTreeWidget* list, const std::string& caption, uint32_t recno) {
  auto* item = new QTreeWidgetItem(list, {QString::fromStdString(caption)});
  item->setData(0, RecnoRole, recno);
}

uint32_t selectedRecno(const QTreeWidget* list) {
  const QList<QTreeWidgetItem*> sel = list->selectedItems();
  return sel.isEmpty() ? 0 : sel.front()->data(0, RecnoRole).toUInt();
}

}  // namespace cfgman
