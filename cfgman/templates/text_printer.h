// Printing plain text through one replaceable function: the program shows
// the print dialog and, on OK, prints the text as a job of the given name;
// tests install their own function and look at what would be printed.
// The answer is true when the text was printed (false: the dialog was
// cancelled).
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace cfgman {

using TextPrinter =
    std::function<bool(QWidget* parent, const QString& jobName, const QString& text)>;

bool printText(QWidget* parent, const QString& jobName, const QString& text);
// Installs a printer (an empty function restores the print dialog); returns
// the one installed before.
TextPrinter setTextPrinter(TextPrinter printer);

}  // namespace cfgman
