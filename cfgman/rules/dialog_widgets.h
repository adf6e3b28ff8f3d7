// Widget helpers shared by the account properties tabs and the restriction
// dialogs: bold and wrapped labels, the "Quick Tip:" panel with its lines
// of advice, a one-column list whose items carry a record number (in
// RecnoRole) beside a column of buttons; and the OK / Cancel row of
// cfgman/status/ok_cancel.h.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "cfgman/status/ok_cancel.h"

class QBoxLayout;

namespace cfgman {

inline constexpr int RecnoRole = Qt::UserRole;

QLabel* boldLabel(QWidget* parent, const QString& text);
QLabel* wrappedLabel(QWidget* parent, const QString& text);
QWidget* tipPanel(QWidget* parent, const QStringList& lines);

// A single-selection list with one column, placed with its buttons (top
// to bottom) in `layout`.
QTreeWidget* recordList(QWidget* parent, QBoxLayout* layout, const char* name,
                        const QString& header, int width,
                        std::initializer_list<QPushButton*> buttons);

// Adds an item captioned `caption` carrying `recno`; the record number of
// the selected item, 0 with none selected.
void addRecordItem(QTreeWidget* list, const std::string& caption, uint32_t recno);
uint32_t selectedRecno(const QTreeWidget* list);


}  // namespace cfgman
