// The main window's account properties command: the properties dialog of
// the current account with its schedule, restrictions and attached agents.
#include "cfgman/accounts/main_window.h"

namespace cfgman {

void TfrmMain::connectPropertiesArea() {}

void TfrmMain::mnuPropertiesClick() {}

}  // namespace cfgman
