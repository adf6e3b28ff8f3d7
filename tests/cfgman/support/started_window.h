// The main window started on a fixture store as the program starts it, with
// every pause made instant and the status window attached, so handlers can
// be driven at once. The store's karvix.ini must be written first.
#pragma once

#include <memory>

#include "cfgman/accounts/main_window.h"
#include "cfgman/status/status_window.h"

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

}  // namespace cfgman::testing
