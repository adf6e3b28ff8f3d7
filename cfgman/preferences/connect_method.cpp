/*
 * Maps stored connection-method text to ConnectMethod and back.
 */
#include "cfgman/preferences/connect_method.h"

#include "platform/system/text.h"

namespace cfgman {

ConnectMethod connectMethodOf(std::string_view stored) {
  // Only Manual and Ras are compared; anything else, including "LAN" itself, falls through to Lan.
  for (ConnectMethod m : {ConnectMethod::Manual, ConnectMethod::Ras})
    if (sys::equalsIgnoreCaseAscii(stored, connectMethodName(m))) return m;
  return ConnectMethod::Lan;
}

std::string connectMethodName(ConnectMethod m) {
  switch (m) {
    case ConnectMethod::Manual: return "MANUAL";
    case ConnectMethod::Ras: return "RAS";
    case ConnectMethod::Lan: break;
  }
  return "LAN";
}

}  // namespace cfgman
