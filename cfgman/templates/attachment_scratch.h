// The scratch files of one message editor: the attachments of a loaded
// template are written here so that the editor can save them again from a
// path like any other attached file. Every editor has its own folder (made
// on first use under the system's temporary folder, removed with the
// editor), and every file its own sub-folder, so two attachments with the
// same name, in one template or in two editors, never share a file. The
// name written is the attachment's own name without any folder part, so a
// name from a message file cannot point outside the scratch folder.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace cfgman {

class AttachmentScratch {
 public:
  AttachmentScratch();
  ~AttachmentScratch();
  AttachmentScratch(const AttachmentScratch&) = delete;
  AttachmentScratch& operator=(const AttachmentScratch&) = delete;

  // Writes content under the file name and returns the file's full path.
  // Throws sys::Error when the folder or the file cannot be written.
  QString write(const std::string& fileName, const std::string& content);

  // A file name without folder parts; "attachment" when nothing usable is left.
  static QString safeFileName(const std::string& fileName);

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  int count_ = 0;
};

}  // namespace cfgman
