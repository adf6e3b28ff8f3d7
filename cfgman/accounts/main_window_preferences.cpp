// The main window's preferences command: folders, connection and sounds.
// The dialog is filled from the window's folder paths and dial-up entry and
// from the settings file; OK stores the values (cfgman/preferences) into the
// file and back into the window. Cancel stores nothing.
#include "cfgman/accounts/main_window.h"
#include "cfgman/preferences/preferences.h"
#include "cfgman/status/operator_dialogs.h"

namespace cfgman {

void TfrmMain::connectPreferencesArea() {
  connect(Preferences1, &QAction::triggered, this, &TfrmMain::SetPreferences1Click);
}

void TfrmMain::SetPreferences1Click() {
  TfrmPref pref(this);
  FolderPaths paths{MessagesPath, AgentsPath, TemplatesPath, DatabasePath};
  try {
    fillPreferences(pref, agRas1, store::readSettings(store::Program::Manager), paths);
    if (dialogs().runModal(pref) != QDialog::Accepted) return;
    storePreferences(pref, agRas1, paths);
  } catch (const std::exception& e) {
    AppException(QString::fromUtf8(e.what()));
  }
  // The folder paths change once the folder keys are written.
  MessagesPath = paths.messages;
  AgentsPath = paths.agents;
  TemplatesPath = paths.templates;
  DatabasePath = paths.database;
}

}  // namespace cfgman
