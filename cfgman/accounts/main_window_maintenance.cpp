// The main window's database maintenance commands: re-index and compress.
#include "cfgman/accounts/main_window.h"

namespace cfgman {

void TfrmMain::connectMaintenanceArea() {}

void TfrmMain::ReIndex1Click() {}

void TfrmMain::Pack1Click() {}

}  // namespace cfgman
