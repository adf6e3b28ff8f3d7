#include "cfgman/agentedit/file_picker.h"

#include <QFileDialog>
#include <QStringList>

namespace cfgman {
namespace {

// "Name|*.a|Other|*.*" as the Qt name filters "Name (*.a)", "Other (*.*)";
// a name that already shows its pattern in parentheses is kept as it is.
QStringList nameFilters(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = QString(parts[i + 1]).replace(';', ' ');
    if (parts[i].endsWith("(" + patterns + ")"))
      out << parts[i];
    else
      out << parts[i] + " (" + patterns + ")";
  }
  return out;
}

QStringList fileDialog(QWidget* parent, const FilePickRequest& r) {
  QFileDialog dlg(parent);
  if (!r.title.isEmpty()) dlg.setWindowTitle(r.title);
  if (r.mode == PickMode::Save) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // The caller asks its own overwrite question.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(r.mode == PickMode::OpenMany ? QFileDialog::ExistingFiles
                                                 : QFileDialog::ExistingFile);
  }
  dlg.setNameFilters(nameFilters(r.filter));
  dlg.setDefaultSuffix(r.defaultExt);
  if (!r.initialDir.isEmpty()) dlg.setDirectory(r.initialDir);
  // A wildcard as the initial name only narrows the listing, which the
  // filter already does; a plain name is preselected.
  if (!r.fileName.isEmpty() && !r.fileName.contains('*') && !r.fileName.contains('?'))
    dlg.selectFile(r.fileName);
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.selectedFiles();
}

FilePicker& installed() {
  static FilePicker picker;
  return picker;
}

FilesPicker& installedMany() {
  static FilesPicker picker;
  return picker;
}

}  // namespace

std::optional<QString> pickFile(QWidget* parent, const FilePickRequest& request) {
  if (const FilePicker& p = installed()) return p(parent, request);
  const QStringList chosen = fileDialog(parent, request);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first();
}

QStringList pickFiles(QWidget* parent, const FilePickRequest& request) {
  if (const FilesPicker& many = installedMany()) return many(parent, request);
  if (const FilePicker& one = installed()) {
    const std::optional<QString> chosen = one(parent, request);
    return chosen ? QStringList{*chosen} : QStringList{};
  }
  return fileDialog(parent, request);
}

FilePicker setFilePicker(FilePicker picker) {
  FilePicker before = std::move(installed());
  installed() = std::move(picker);
  return before;
}

FilesPicker setFilesPicker(FilesPicker picker) {
  FilesPicker before = std::move(installedMany());
  installedMany() = std::move(picker);
  return before;
}

}  // namespace cfgman
