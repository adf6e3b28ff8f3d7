// Small label helpers shared by the account properties tabs: a bold label,
// a wrapped label, and the "Quick Tip:" panel with its lines of advice.
#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace cfgman {

QLabel* boldLabel(QWidget* parent, const QString& text);
QLabel* wrappedLabel(QWidget* parent, const QString& text);
QWidget* tipPanel(QWidget* parent, const QStringList& lines);

}  // namespace cfgman
