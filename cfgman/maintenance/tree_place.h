// Where a node stands in a tree, remembered across a rebuild of the tree (the
// items are made anew, and their record numbers may change). A place is the
// chain of (kind, caption, index among its siblings) from the top; it is found
// again level by level: the child at the same index when its kind and caption
// still agree, else the first child with that kind and caption. nullptr when
// some level has no such child.
#pragma once

#include <QString>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace cfgman {

struct TreePlace {
  struct Step {
    int kind = 0;
    QString caption;
    int index = 0;
  };
  std::vector<Step> steps;  // empty: no node
};

TreePlace placeOf(const QTreeWidgetItem* node, int kindRole);
QTreeWidgetItem* findPlace(QTreeWidget& tree, const TreePlace& place, int kindRole);

}  // namespace cfgman
