// The main window started on a fixture store as the program starts it, with
// every pause made instant and the status window attached, so handlers can
// be driven at once; and the parts a window test holds, made and destroyed
// in the order they depend on each other.
#pragma once

#include <memory>

#include "cfgman/accounts/main_window.h"
#include "cfgman/status/status_window.h"
#include "cfgman_app.h"
#include "fixture_store.h"
#include "platform/system/hook_recorder.h"
#include "scripted_dialogs.h"

namespace cfgman::testing {

inline std::unique_ptr<TfrmMain> startedWindow(TfrmStatus& status) {
  auto frm = std::make_unique<TfrmMain>();
  frm->animationPause = nullptr;
  frm->nodeIdPause = nullptr;
  frm->agentListPause = nullptr;
  frm->FormCreate();
  frm->setStatusWindow(&status);
  return frm;
}

struct WindowTestParts {
  Application& application = app();
  FixtureStore store;
  ScriptedDialogs dialogs;
  sys::HookRecorder hooks;
  TfrmStatus status;
  std::unique_ptr<TfrmMain> frm;

  // Writes karvix.ini for the store's folders and starts the window.
  void startWindow() {
    store.writeIni();
    frm = startedWindow(status);
  }
};

}  // namespace cfgman::testing
