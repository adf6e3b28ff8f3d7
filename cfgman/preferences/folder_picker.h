// The folder picker behind the ".." buttons of the preferences dialog,
// through one replaceable function: it gets the folder to start in and
// answers the chosen folder, or nothing on Cancel. The program shows a
// QFileDialog; tests install their own function.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace cfgman {

using FolderPicker = std::function<std::optional<QString>(QWidget* parent, const QString& start)>;

std::optional<QString> pickFolder(QWidget* parent, const QString& start);
// Installs a picker (an empty function restores the file dialog); returns the
// one installed before.
FolderPicker setFolderPicker(FolderPicker picker);

// A folder value as the programs use it: names are appended to it directly,
// so it ends with the separator.
QString folderValue(const QString& folder);

}  // namespace cfgman
