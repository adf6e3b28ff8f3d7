// The connection method of [Connect] Method: "LAN", "MANUAL" or "RAS". A
// stored value is compared upper-cased (only a to z change); any other value,
// and a missing one, is the LAN default.
#pragma once

#include <string>
#include <string_view>

namespace cfgman {

enum class ConnectMethod { Lan, Manual, Ras };

ConnectMethod connectMethodOf(std::string_view stored);
std::string connectMethodName(ConnectMethod m);

}  // namespace cfgman
