// Layout helpers of the account properties dialog: a tab page with its
// explanatory texts on top (its layout is a QVBoxLayout), and labelled
// rows of a form whose labels carry the control as buddy.
#pragma once

#include <QFormLayout>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>

namespace cfgman {

QWidget* tabPage(QTabWidget* tabs, const QString& title, const QStringList& texts);
void addLabelled(QFormLayout* form, const QString& label, QWidget* control);
QLineEdit* labelledEdit(QWidget* parent, QFormLayout* form, const QString& label, const char* name);

}  // namespace cfgman
