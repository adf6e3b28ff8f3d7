/*
 * Prints plain text through a function kept in one function-local static, shared by printText and
 * setTextPrinter; while it is empty, the print dialog is used.
 */
#include "cfgman/templates/text_printer.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace cfgman {
namespace {

bool printDialog(QWidget* parent, const QString& jobName, const QString& text) {
  QPrinter printer;
  printer.setDocName(jobName);
  QPrintDialog dlg(&printer, parent);
  // Cancelling the dialog prints nothing and answers false.
  if (dlg.exec() != QDialog::Accepted) return false;
  QTextDocument doc;
  doc.setPlainText(text);
  doc.print(&printer);
  return true;
}

TextPrinter& installed() {
  static TextPrinter printer;
  return printer;
}

}  // namespace

bool printText(QWidget* parent, const QString& jobName, const QString& text) {
  const TextPrinter& p = installed();
  // An empty std::function tests false, so installing an empty one brings back the dialog.
  return p ? p(parent, jobName, text) : printDialog(parent, jobName, text);
}

TextPrinter setTextPrinter(TextPrinter printer) {
  TextPrinter before = std::move(installed());
  installed() = std::move(printer);
  return before;
}

}  // namespace cfgman
