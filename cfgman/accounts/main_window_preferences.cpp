// The main window's preferences command: folders, connection and sounds.
#include "cfgman/accounts/main_window.h"

namespace cfgman {

void TfrmMain::connectPreferencesArea() {}

void TfrmMain::SetPreferences1Click() {}

}  // namespace cfgman
