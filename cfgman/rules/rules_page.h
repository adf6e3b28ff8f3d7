// The restriction list of an account ("Message Retrieval Restrictions", the
// third tab of the account properties dialog): lstVRules lists the rows of
// the restriction cursor (a detail view of the current account), captioned
// with RULE and carrying the record number. "&Add" runs the restriction
// wizard and inserts a row; "&Remove" asks and deletes the selected row;
// "&Properties" (or a double-click) edits it in the properties dialog. Every
// change is posted at once. Remove and Properties are enabled exactly while
// an item is selected. With no row, RefreshRules asks for the tab to be
// shown (onEmpty), beeps and shows the warning.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string>

namespace xbase {
class Cursor;
}

namespace cfgman {

class TRulesPage : public QWidget {
  Q_OBJECT
 public:
  explicit TRulesPage(QWidget* parent = nullptr);

  // The restriction cursor and the key of the account its rows belong to.
  void setAccount(xbase::Cursor* rules, const std::string& accountId);
  std::function<void()> onEmpty;

  QTreeWidget* lstVRules;
  QPushButton* btnAdd;
  QPushButton* btnRemove;
  QPushButton* btnProperties;
  QMenu* popRules;
  QAction *mnuAdd, *mnuRemove, *mnuProperties;
  QLabel* lblWarning;

 public Q_SLOTS:
  void RefreshRules();
  void lstVRulesChange();
  void btnAddClick();
  void btnRemoveClick();
  void btnPropertiesClick();

 private:
  xbase::Cursor* rules_ = nullptr;
  std::string accountId_;
};

}  // namespace cfgman
