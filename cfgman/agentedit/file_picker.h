// File pickers of the dialogs and the message editor, through replaceable
// functions. A request carries the picker's settings as the dialogs name
// them: the filter in "Name|*.ext|Name|*.*" form, the default extension, the
// initial file name, the starting folder (empty: the system's default), the
// title (empty: the system's) and the kind: open one existing file, open
// several existing files, or save (the file may exist; the caller asks
// about overwriting). pickFile answers the full path of the chosen file, or
// nothing on Cancel; pickFiles the full paths, none on Cancel. The program
// shows a QFileDialog; tests install their own functions, see the requests
// and choose the answers. Without a several-files function of its own, a
// test's one-file function answers pickFiles with its one file.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace cfgman {

enum class PickMode { Open, OpenMany, Save };

struct FilePickRequest {
  QString filter;
  QString defaultExt;
  QString fileName;
  QString initialDir;
  QString title = {};
  PickMode mode = PickMode::Open;
  friend bool operator==(const FilePickRequest&, const FilePickRequest&) = default;
};

using FilePicker = std::function<std::optional<QString>(QWidget* parent, const FilePickRequest&)>;
using FilesPicker = std::function<QStringList(QWidget* parent, const FilePickRequest&)>;

// Runs the installed picker (the file dialog unless a test installed one).
std::optional<QString> pickFile(QWidget* parent, const FilePickRequest& request);
QStringList pickFiles(QWidget* parent, const FilePickRequest& request);
// Install a picker (an empty function restores the file dialog); each
// returns the one installed before.
FilePicker setFilePicker(FilePicker picker);
FilesPicker setFilesPicker(FilesPicker picker);

}  // namespace cfgman
