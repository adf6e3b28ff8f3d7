/*
 * Keeps one process-wide replaceable picker and falls back to QFileDialog while none is installed.
 */
#include "cfgman/preferences/folder_picker.h"

#include <QDir>
#include <QFileDialog>

namespace cfgman {
namespace {

FolderPicker& installed() {
  // Function-local static, so the picker exists from its first use whatever the order of static
  // initialisation.
  static FolderPicker picker;
  return picker;
}

}  // namespace

std::optional<QString> pickFolder(QWidget* parent, const QString& start) {
  // An empty std::function tests false, so the file dialog is shown.
  if (installed()) return installed()(parent, start);
  const QString chosen = QFileDialog::getExistingDirectory(parent, "Select Folder", start);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

FolderPicker setFolderPicker(FolderPicker picker) {
  FolderPicker before = std::move(installed());
  installed() = std::move(picker);
  return before;
}

QString folderValue(const QString& folder) {
  const QString native = QDir::toNativeSeparators(folder);
  // On Windows "C:/Mail" becomes "C:\Mail\"; a folder already ending in the separator is only
  // converted.
  return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

}  // namespace cfgman
