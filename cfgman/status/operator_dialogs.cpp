/*
 * Supplies the message-box answerer and the switch that replaces it. MessageBoxDialogs shows Qt
 * message boxes over the active window and runs dialogs with exec(). dialogs() hands out the
 * installed object, or a single static message-box instance while none is installed. setDialogs()
 * only swaps the pointer and never deletes either object.
 */
#include "cfgman/status/operator_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace cfgman {
namespace {

class MessageBoxDialogs : public OperatorDialogs {
 public:
  bool askYesNo(const QString& title, const QString& text) override {
    return QMessageBox::question(QApplication::activeWindow(), title, text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  void showMessage(const QString& text) override {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
  }
  int runModal(QDialog& dialog) override { return dialog.exec(); }
};

MessageBoxDialogs& messageBoxes() {
  static MessageBoxDialogs instance;
  return instance;
}

OperatorDialogs* installed = nullptr;

}  // namespace

// The base version every subclass gets unless it overrides it: Cancel is the box's default button,
// and any result other than Yes or No, such as closing the box, counts as Cancel.
OperatorDialogs::Answer OperatorDialogs::askYesNoCancel(const QString& title, const QString& text) {
  const auto b = QMessageBox::question(QApplication::activeWindow(), title, text,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                       QMessageBox::Cancel);
  if (b == QMessageBox::Yes) return Answer::Yes;
  return b == QMessageBox::No ? Answer::No : Answer::Cancel;
}

OperatorDialogs& dialogs() { return installed ? *installed : messageBoxes(); }

OperatorDialogs* setDialogs(OperatorDialogs* d) {
  OperatorDialogs* before = installed;
  installed = d;
  return before;
}

}  // namespace cfgman
