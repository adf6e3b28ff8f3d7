/*
 * Lists a folder's "*.eml" files as templates named by their file name, in an order that ignores
 * case.
 */
#include "cfgman/templates/template_folder.h"

#include <algorithm>

#include "platform/system/files.h"

namespace cfgman {

std::vector<TemplateFile> listTemplates(const std::string& folder) {
  std::vector<TemplateFile> out;
  for (const std::string& file : sys::listFiles(folder, "*.eml")) {
    const QString name = QString::fromStdString(file);
    // The path is the folder and the file name joined as they stand; "Offer.EML" is named "Offer".
    out.push_back({name.left(name.size() - 4), QString::fromStdString(folder + file)});
  }
  // A stable sort, so names that differ only in case keep the order the listing gave.
  std::stable_sort(out.begin(), out.end(), [](const TemplateFile& a, const TemplateFile& b) {
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
  });
  return out;
}

}  // namespace cfgman
