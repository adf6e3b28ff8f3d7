/*
 * Writes attachments into a per-editor temporary folder made on the first write, each file in a
 * numbered sub-folder of its own, so names never collide.
 */
#include "cfgman/templates/attachment_scratch.h"

#include <QDir>

#include "platform/system/error.h"
#include "platform/system/files.h"

namespace cfgman {

AttachmentScratch::AttachmentScratch() = default;
AttachmentScratch::~AttachmentScratch() = default;

QString AttachmentScratch::safeFileName(const std::string& fileName) {
  QString name = QString::fromStdString(fileName);
  name.replace('\\', '/');
  // Backslashes become slashes first, then only the text after the last slash is kept:
  // "a\b/../c.txt" becomes "c.txt".
  name = name.section('/', -1).trimmed();
  if (name.isEmpty() || name == "." || name == "..") return "attachment";
  return name;
}

QString AttachmentScratch::write(const std::string& fileName, const std::string& content) {
  if (!dir_) {
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/karvix-editor-XXXXXX");
    // A folder that failed is dropped, so the next write tries to create it again.
    if (!dir_->isValid()) {
      const std::string why = dir_->errorString().toStdString();
      dir_.reset();
      throw sys::Error("Unable to create directory " + QDir::tempPath().toStdString() + ": " + why);
    }
  }
  const std::string folder = dir_->filePath(QString::number(++count_)).toStdString() + "/";
  sys::forceDirectories(folder);
  const std::string path = folder + safeFileName(fileName).toStdString();
  sys::writeFileAtomic(path, content);
  return QString::fromStdString(path);
}

}  // namespace cfgman
