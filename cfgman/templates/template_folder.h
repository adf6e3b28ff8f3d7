// The templates of a templates folder: every file whose name matches
// "*.eml" (letters compared without regard to case), ordered by name without
// regard to case. A template's name is its file name without the last four
// characters; its path is the file actually found, so a file spelt
// "Offer.EML" is opened and deleted under its own spelling. A missing folder
// holds no templates.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace cfgman {

struct TemplateFile {
  QString name;  // shown in the list
  QString path;  // full path of the file
};

std::vector<TemplateFile> listTemplates(const std::string& folder);

}  // namespace cfgman
