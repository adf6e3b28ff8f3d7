/*
 * Records a tree node as its chain of kind, caption and sibling index from the top level down, and
 * finds the matching node again in a rebuilt tree by walking that chain one level at a time.
 */
#include "cfgman/maintenance/tree_place.h"

#include <QTreeWidget>
#include <algorithm>

namespace cfgman {
namespace {

bool matches(const QTreeWidgetItem* item, const TreePlace::Step& s, int kindRole) {
  return item && item->data(0, kindRole).toInt() == s.kind && item->text(0) == s.caption;
}

}  // namespace

TreePlace placeOf(const QTreeWidgetItem* node, int kindRole) {
  TreePlace p;
  for (const QTreeWidgetItem* n = node; n; n = n->parent()) {
    // Top-level items have no parent item, so their index comes from the tree widget; the
    // const_cast only fits the lookup functions' non-const parameters.
    const int index = n->parent() ? n->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(n))
                                  : n->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(n));
    p.steps.push_back({n->data(0, kindRole).toInt(), n->text(0), index});
  }
  // Steps are gathered from the node upwards, then reversed so that the first step is the top
  // level, the order findPlace walks them.
  std::reverse(p.steps.begin(), p.steps.end());
  return p;
}

QTreeWidgetItem* findPlace(QTreeWidget& tree, const TreePlace& place, int kindRole) {
  QTreeWidgetItem* parent = nullptr;
  for (const TreePlace::Step& s : place.steps) {
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    auto at = [&](int i) { return parent ? parent->child(i) : tree.topLevelItem(i); };
    // The remembered index is tried first; a node once at index 2 that now stands at index 0 is
    // found by the scan below.
    QTreeWidgetItem* found = s.index < count && matches(at(s.index), s, kindRole) ? at(s.index) : nullptr;
    for (int i = 0; !found && i < count; ++i)
      if (matches(at(i), s, kindRole)) found = at(i);
    if (!found) return nullptr;
    parent = found;
  }
  // With no steps the loop never runs and parent stays nullptr, so an empty place finds no node.
  return parent;
}

}  // namespace cfgman
