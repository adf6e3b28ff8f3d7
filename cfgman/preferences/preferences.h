// Filling the preferences dialog from the program's state and storing what
// OK confirms, in this order:
//   1. the selected list text (empty when nothing is selected) becomes the
//      dial-up entry: an empty text clears it; a name the dial-up component
//      refuses ("None" included, unless an entry bears that name) is shown
//      to the operator with the component's message and leaves no entry;
//   2. [Connect] Method after the checked button;
//   3. with dial-up checked, [RAS] Service with the entry as it now stands;
//   4. a folder box left empty (or blank) gets its previous folder back, and
//      the operator is told: an empty folder would stop the next start;
//      then, when the messages box differs from the messages path the dialog was
//      filled with, the operator is asked to confirm it; any answer but Yes
//      puts the old path back into the box and says so;
//   5. [Folders] Messages, Agents, DataBase and Templates from the boxes,
//      which also become the program's folder paths;
//   6. [Misc] SoundsDisabled.
// The boxes are stored as typed (no separator is added). A failing write
// raises sys::Error; the steps after it do not run.
#pragma once

#include <string>

#include "cfgman/preferences/pref_dialog.h"
#include "platform/dialup/tag_ras.h"
#include "store/settings.h"

namespace cfgman {

struct FolderPaths {
  std::string messages, agents, templates, database;
};

// The entry list ("None", then the system's entries, with the item equal to
// the current entry selected, exact comparison, else none), the connection
// method and sounds from the settings file's values, and the folder boxes.
void fillPreferences(TfrmPref& pref, const dialup::TagRas& ras, const store::Settings& stored,
                     const FolderPaths& paths);

void storePreferences(TfrmPref& pref, dialup::TagRas& ras, FolderPaths& paths,
                      const std::string& iniFile = store::kSettingsFile);

}  // namespace cfgman
