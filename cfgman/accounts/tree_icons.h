// The images of the account tree's nodes, one per node kind (the root, a
// folder, an account, an attached agent), taken from the style so that they
// match the desktop's theme.
#pragma once

#include <QIcon>

#include "cfgman/accounts/account_tree.h"

namespace cfgman {

QIcon treeIcon(NodeKind kind);

}  // namespace cfgman
