// TfrmMain, "Karvix Configuration Manager": the banner, the Mail Accounts,
// Agents and Auto-Reply Templates tabs, the main menu, the account tree with
// its pop-up menu, the history panel of the selected attachment and the
// status bar. It owns the table cursors (ManagerTables), the folder values,
// the dial-up component and the log and error feed (SendtoLog,
// AppException), which it installs as the application's error handler.
// FormCreate runs the start-up steps; an error there is reported and the
// rest of them do not run. Closing writes the folder settings and closes the
// tables. Tree nodes carry their kind (NodeKind) and record number.
#pragma once

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "cfgman/accounts/account_tree.h"
#include "cfgman/accounts/manager_tables.h"
#include "cfgman/status/status_feed.h"
#include "platform/dialup/tag_ras.h"
#include "store/settings.h"

namespace cfgman {

class TfrmStatus;
class TfrmNewNode;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int KindRole = Qt::UserRole;
  static constexpr int RecnoRole = Qt::UserRole + 1;
  // The caption as stored, kept to name the old caption after an edit.
  static constexpr int CaptionRole = Qt::UserRole + 2;

  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Start-up steps after the window exists: settings, folders, tables, tree.
  void FormCreate();
  void setStatusWindow(TfrmStatus* w) { feed_.setStatusWindow(w); }
  StatusFeed& feed() { return feed_; }
  ManagerTables& tables() { return tables_; }
  bool started() const { return tables_.isOpen(); }

  // Program-wide state.
  std::string MessagesPath, AgentsPath, TemplatesPath, DatabasePath;
  dialup::TagRas agRas1;

  // Pause between animation steps of the history panel (1 ms by default).
  std::function<void()> animationPause;
  // Pause before a new account identifier is made (40 ms by default), so
  // two identifiers made in a row differ.
  std::function<void()> nodeIdPause;
  // Runs when the window is first shown (closes the splash window).
  std::function<void()> onFirstShow;

  static std::optional<NodeKind> kindOf(const QTreeWidgetItem* item);

  // Controls.
  QLabel* lblBanner1;
  QLabel* lblBanner2;
  QTabWidget* pageControlMain;
  QWidget* TSaccounts;
  QWidget* TSagents;
  QWidget* TStemplates;
  QToolBar* toolbarAccounts;
  QAction* btnNew;
  QAction* btnModify;
  QAction* btnDelete;
  QTreeWidget* treeMain;
  QWidget* panelHistoryHolder;
  QTableWidget* GridAgentHistory;
  QTreeWidget* lstVAgents;
  QTreeWidget* lstVTemplates;
  QLabel* StatusPanel1;
  QLabel* StatusPanel2;

  // Main menu.
  QMenu* mnuFile;
  QMenu* mnuNew;
  QAction *B1, *Position1, *A1, *MailMessageTemplate1;
  QAction *Delete1, *Rename1, *AttachAgent1, *DetachAgent1;
  QMenu* mnuMaintain;
  QAction *ReIndex1, *Compress1, *L1, *Properties1, *Exit1;
  QMenu* mnuView;
  QAction *Preferences1, *Refresh1;
  QMenu* mnuHelp;
  QAction *Contents1, *WebHome1, *WebSupport1, *WebProducts1, *WebRegister1, *About1;

  // Tree pop-up menu.
  QMenu* PopupMenuTree;
  QMenu* popNew;
  QAction *popFolder, *popAccount, *popDelete, *popRename, *popSep1, *popAttach, *popDetach,
      *popSep2, *popProperties;

 public Q_SLOTS:
  void populateGroups();
  void SendtoLog(const QString& text, int level = 0);
  void AppException(const QString& message);
  void PlaySoundEffect(const QString& fileName);
  void ExpandPanel(QWidget* panel);
  void RetractPanel(QWidget* panel);
  void treeMainChange(QTreeWidgetItem* node);
  void PopupMenuTreePopup();
  bool treeMainEditing(QTreeWidgetItem* node);
  void pageControlMainChange(int index);
  void FormResize();
  void L1Click();
  void mnuRenameClick();
  void Refresh1Click();
  void About1Click();
  void B1Click();
  void PopulateWizardGroups(TfrmNewNode& wizard);
  std::string NewNodeID();
  void Position1Click();
  void treeMainEdited(QTreeWidgetItem* node, const QString& text);
  void Delete1Click();
  // Agent wizard and agent properties (cfgman/agentedit;
  // main_window_agentedit.cpp).
  void A1Click();
  void btnAgentsModifyClick();

  // --- Agents tab, agent picker, attach and detach (main_window_agents.cpp).
 public:
  QToolBar* toolbarAgents;
  QAction *btnAgentsNew, *btnAgentsModify, *btnAgentsDelete;
  QMenu* popupAgents;
  QAction *popAgentsNew, *popAgentsDelete, *popAgentsProperties;
  // Pause between the steps that let the agent wizard's file settle before
  // the list is re-read (10 ms by default).
  std::function<void()> agentListPause;

 public Q_SLOTS:
  void RefreshAgents();
  void btnAgentsNewClick();
  void btnAgentsDeleteClick();
  // The end of an in-place edit of an agent's caption: renames its file.
  void lstVAgentsEdited(QTreeWidgetItem* item, const QString& text);
  void lstVAgentsChange();
  // Attaches the agent picked in TfrmAgents to the account on which
  // TableNodes2 stands and adds its node under the tree's selected node.
  void mnuAttachClick();
  // Deletes the attachment row on which TableAgents2 stands.
  void mnuDetachClick();
  // --- end of the Agents tab.

  // --- Account properties and restrictions (main_window_properties.cpp).
  void mnuPropertiesClick();
  // --- end of account properties.

  // --- Auto-Reply Templates tab (main_window_templates.cpp).
  void RefreshTemplates();
  // Opens a message editor on a new template with the current account as
  // its sender (also the action dialog's "&Create New").
  void MailMessageTemplate1Click();
  // Opens the selected template in a message editor.
  void btnARModifyClick();
  // Deletes the selected template's file after asking.
  void btnARDeleteClick();
  // Modify, Delete and the menu's Delete and Properties follow the selection.
  void lstVTemplatesChange();

 public:
  QAction *btnARNew, *btnARModify, *btnARDelete;
  // The template list's rows carry the template's file here.
  static constexpr int TemplatePathRole = Qt::UserRole;

 public Q_SLOTS:
  // --- end of the Auto-Reply Templates tab.

  // --- Database maintenance (main_window_maintenance.cpp).
  void ReIndex1Click();
  void Pack1Click();
  // --- end of database maintenance.

  // --- Preferences (main_window_preferences.cpp).
  void SetPreferences1Click();
  // --- end of preferences.

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildMenus();
  void buildAccountsTab();
  void connectSignals();
  // Each area builds its own tab and connects its own commands, in the
  // file that holds its handlers.
  void buildAgentsTab();
  void connectAgentsArea();
  void connectPropertiesArea();
  void buildTemplatesTab();
  void connectTemplatesArea();
  void connectMaintenanceArea();
  void connectPreferencesArea();
  void setSelectionCommands(std::optional<NodeKind> kind);
  // One tree node showing `item` (its caption, kind, record number), made
  // outside any view; makeNodes adds its subtree.
  QTreeWidgetItem* makeNode(const TreeItem& item, const QIcon& icon);
  QTreeWidgetItem* makeNodes(const TreeItem& item, const QHash<int, QIcon>& icons,
                             QList<QTreeWidgetItem*>& folders);
  void loadHistory();
  void pauseStep();
  static int panelHeight(const QWidget* panel);

  StatusFeed feed_;
  ManagerTables tables_;
  store::Settings settings_;
  bool shownOnce_ = false;
  // The tree's own commit of the current edit has stored it already.
  bool treeEditStored_ = false;
  bool closed_ = false;
};

}  // namespace cfgman
