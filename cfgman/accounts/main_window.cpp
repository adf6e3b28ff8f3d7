/*
 * Builds the main window and runs the account tree and its selection. The constructor lays out the
 * banner, the three tabs, the menus and the status bar, then wires the signals and installs
 * AppException as the application's error handler; the destructor removes it. FormCreate runs the
 * start-up steps and fills the tree: populateGroups turns buildAccountTree's result into widget
 * items built outside the view. Selecting a node moves the detail cursor of its kind
 * (TableGroups2, TableNodes2 or TableAgents2) to the node's record number, so later commands act
 * on that row. In-place caption edits are stored through two handlers that share treeEditStored_.
 * Closing asks open message editors first, then writes the folder settings and closes the tables,
 * once.
 */
#include "cfgman/accounts/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>
#include <utility>

#include "cfgman/accounts/command_rules.h"
#include "cfgman/accounts/manager_startup.h"
#include "cfgman/accounts/splash_form.h"
#include "cfgman/accounts/toolbar_icons.h"
#include "cfgman/accounts/tree_icons.h"
#include "cfgman/status/application.h"
#include "cfgman/status/operator_dialogs.h"
#include "cfgman/status/status_window.h"
#include "cfgman/templates/message_editor.h"
#include "platform/system/datetime.h"
#include "platform/system/error.h"
#include "platform/system/folders.h"
#include "platform/system/format_datetime.h"
#include "platform/system/hooks.h"

namespace cfgman {
namespace {

// Height the history panel slides open to; ExpandPanel grows it in 10-pixel steps until it reaches
// this value.
constexpr int kPanelOpenHeight = 175;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Adds a menu action with an object name so it can be found by name; a shortcut is set only when
// one is given.
QAction* item(QMenu* menu, const QString& caption, const QString& name,
              const QKeySequence& shortcut = {}) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  return a;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle("Karvix Configuration Manager");
  // Default pauses; the caller may replace either one or empty it, and pauseStep calls
  // animationPause only when it is set.
  animationPause = [] { QThread::msleep(1); };
  nodeIdPause = [] { QThread::msleep(40); };

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* banner = new QWidget(central);
  banner->setAutoFillBackground(true);
  QPalette pal = banner->palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::white);
  banner->setPalette(pal);
  auto* bannerLayout = new QVBoxLayout(banner);
  lblBanner1 = new QLabel("Karvix", banner);
  QFont bold = lblBanner1->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 4);
  lblBanner1->setFont(bold);
  lblBanner2 = new QLabel("Inbox Polling / Mail Handling System", banner);
  for (QLabel* l : {lblBanner1, lblBanner2}) {
    l->setAlignment(Qt::AlignCenter);
    bannerLayout->addWidget(l);
  }
  layout->addWidget(banner);

  pageControlMain = new QTabWidget(central);
  pageControlMain->setObjectName("pageControlMain");
  TSaccounts = new QWidget;
  TSagents = new QWidget;
  TStemplates = new QWidget;
  pageControlMain->addTab(TSaccounts, "Mail Accounts");
  pageControlMain->addTab(TSagents, "Agents");
  pageControlMain->addTab(TStemplates, "Auto-Reply Templates");
  layout->addWidget(pageControlMain, 1);
  setCentralWidget(central);

  buildAccountsTab();
  buildAgentsTab();
  buildTemplatesTab();
  buildMenus();

  StatusPanel1 = new QLabel("Karvix Configuration Manager");
  StatusPanel1->setFixedWidth(300);
  StatusPanel2 = new QLabel;
  StatusPanel2->setFixedWidth(50);
  statusBar()->addWidget(StatusPanel1);
  statusBar()->addWidget(StatusPanel2);
  // Status text from the log feed goes to the first status panel.
  feed_.onStatusText = [this](const QString& t) { StatusPanel1->setText(t); };

  connectSignals();
  // Starts with every selection command off; this must follow buildAccountsTab and buildMenus
  // because it touches their actions.
  setSelectionCommands(std::nullopt);
  // Room for the tabs, both status panels and the history grid's columns.
  resize(760, 560);

  // Routes application-wide exceptions to this window; the destructor clears the handler so the
  // application never calls into a destroyed window.
  if (auto* app = dynamic_cast<Application*>(QCoreApplication::instance()))
    app->onException = [this](const QString& m) { AppException(m); };
}

TfrmMain::~TfrmMain() {
  if (auto* app = dynamic_cast<Application*>(QCoreApplication::instance())) app->onException = nullptr;
}

void TfrmMain::buildAccountsTab() {
  auto* layout = new QVBoxLayout(TSaccounts);
  const TabToolbar bar = addTabToolbar(TSaccounts, layout);
  toolbarAccounts = bar.bar;
  btnNew = bar.newItem;
  btnModify = bar.modifyItem;
  btnDelete = bar.deleteItem;

  treeMain = new QTreeWidget(TSaccounts);
  treeMain->setObjectName("treeMain");
  treeMain->setHeaderHidden(true);
  treeMain->setToolTip("Click the right mouse button to access options");
  treeMain->setContextMenuPolicy(Qt::CustomContextMenu);
  // No edit triggers: a caption editor opens only through editItem in mnuRenameClick.
  treeMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(treeMain, 1);
  // The tree has the keyboard when the window opens, so the arrow keys walk it.
  treeMain->setFocus();

  panelHistoryHolder = new QWidget(TSaccounts);
  panelHistoryHolder->setObjectName("panelHistoryHolder");
  auto* hl = new QVBoxLayout(panelHistoryHolder);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->addWidget(new QLabel("The following events have occured for this agent", panelHistoryHolder));
  GridAgentHistory = new QTableWidget(0, 3, panelHistoryHolder);
  GridAgentHistory->setObjectName("GridAgentHistory");
  GridAgentHistory->setHorizontalHeaderLabels({"Action Description", "Date", "Time"});
  GridAgentHistory->setColumnWidth(0, 350);
  GridAgentHistory->setColumnWidth(1, 100);
  GridAgentHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridAgentHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridAgentHistory->verticalHeader()->hide();
  // Compact rows: one line of text each.
  GridAgentHistory->verticalHeader()->setDefaultSectionSize(GridAgentHistory->fontMetrics().height() + 6);
  hl->addWidget(GridAgentHistory);
  // The panel starts collapsed; its fixed height is what panelHeight reads, and ExpandPanel grows
  // it from here.
  panelHistoryHolder->setFixedHeight(0);
  panelHistoryHolder->hide();
  layout->addWidget(panelHistoryHolder);
}

void TfrmMain::buildMenus() {
  mnuFile = menuBar()->addMenu("&File");
  mnuNew = mnuFile->addMenu("&New...");
  B1 = item(mnuNew, "Mail A&ccount", "B1");
  Position1 = item(mnuNew, "Account &Group...", "Position1");
  A1 = item(mnuNew, "&Agent...", "A1");
  MailMessageTemplate1 = item(mnuNew, "Auto-Reply &Template...", "MailMessageTemplate1");
  mnuFile->addSeparator();
  Delete1 = item(mnuFile, "&Delete...", "Delete1", QKeySequence(Qt::Key_Delete));
  Rename1 = item(mnuFile, "Rena&me", "Rename1", QKeySequence(Qt::Key_F2));
  mnuFile->addSeparator();
  AttachAgent1 = item(mnuFile, "Attach Agent...", "AttachAgent1", QKeySequence(Qt::CTRL | Qt::Key_Insert));
  DetachAgent1 = item(mnuFile, "Detach Agent...", "DetachAgent1", QKeySequence(Qt::CTRL | Qt::Key_Delete));
  mnuFile->addSeparator();
  mnuMaintain = mnuFile->addMenu("&Maintain...");
  ReIndex1 = item(mnuMaintain, "&Re-Index Databases", "ReIndex1");
  Compress1 = item(mnuMaintain, "&Compress Databases...", "Compress1");
  L1 = item(mnuFile, "&Status...", "L1");
  mnuFile->addSeparator();
  Properties1 = item(mnuFile, "&Properties...", "Properties1");
  mnuFile->addSeparator();
  Exit1 = item(mnuFile, "E&xit", "Exit1");

  mnuView = menuBar()->addMenu("&View");
  Preferences1 = item(mnuView, "P&references...", "Preferences1");
  Refresh1 = item(mnuView, "&Refresh", "Refresh1", QKeySequence(Qt::Key_F5));

  mnuHelp = menuBar()->addMenu("&Help");
  Contents1 = item(mnuHelp, "&Contents...", "Contents1");
  mnuHelp->addSeparator();
  WebHome1 = item(mnuHelp, "Karvix on the &Web", "WebHome1");
  WebSupport1 = item(mnuHelp, "Technical &Support", "WebSupport1");
  WebProducts1 = item(mnuHelp, "&Products", "WebProducts1");
  WebRegister1 = item(mnuHelp, "&Register", "WebRegister1");
  mnuHelp->addSeparator();
  About1 = item(mnuHelp, "&About...", "About1");

  // What this menu shows is set for the current node by PopupMenuTreePopup just before each popup.
  PopupMenuTree = new QMenu(this);
  PopupMenuTree->setObjectName("PopupMenuTree");
  popNew = PopupMenuTree->addMenu("&New");
  popFolder = item(popNew, "&Folder", "popFolder");
  popAccount = item(popNew, "&Account...", "popAccount");
  popDelete = item(PopupMenuTree, "&Delete...", "popDelete");
  popRename = item(PopupMenuTree, "Rena&me", "popRename");
  popSep1 = PopupMenuTree->addSeparator();
  popAttach = item(PopupMenuTree, "&Attach Agent...", "popAttach");
  popDetach = item(PopupMenuTree, "&Detach Agent...", "popDetach");
  popSep2 = PopupMenuTree->addSeparator();
  popProperties = item(PopupMenuTree, "&Properties...", "popProperties");
}

void TfrmMain::connectSignals() {
  // Every change of the current node goes through treeMainChange, which moves the matching cursor.
  connect(treeMain, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* cur, QTreeWidgetItem*) { treeMainChange(cur); });
  connect(treeMain, &QTreeWidget::itemExpanded, this, [this] { PlaySoundEffect("expandtree.wav"); });
  connect(treeMain, &QTreeWidget::itemCollapsed, this, [this] { PlaySoundEffect("expandtree.wav"); });
  connect(treeMain, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    PopupMenuTreePopup();
    PopupMenuTree->popup(treeMain->viewport()->mapToGlobal(p));
  });
  connect(pageControlMain, &QTabWidget::currentChanged, this, &TfrmMain::pageControlMainChange);
  connect(L1, &QAction::triggered, this, &TfrmMain::L1Click);
  connect(Rename1, &QAction::triggered, this, &TfrmMain::mnuRenameClick);
  connect(popRename, &QAction::triggered, this, &TfrmMain::mnuRenameClick);
  connect(Refresh1, &QAction::triggered, this, &TfrmMain::Refresh1Click);
  connect(About1, &QAction::triggered, this, &TfrmMain::About1Click);
  connect(B1, &QAction::triggered, this, &TfrmMain::B1Click);
  connect(popAccount, &QAction::triggered, this, &TfrmMain::B1Click);
  connect(btnNew, &QAction::triggered, this, &TfrmMain::B1Click);
  connect(Position1, &QAction::triggered, this, &TfrmMain::Position1Click);
  connect(popFolder, &QAction::triggered, this, &TfrmMain::Position1Click);
  connect(btnDelete, &QAction::triggered, this, &TfrmMain::Delete1Click);
  connect(popDelete, &QAction::triggered, this, &TfrmMain::Delete1Click);
  // The menu's Delete (and its Delete key) deletes only while the accounts tab is shown; the
  // toolbar and pop-up Delete reach Delete1Click directly.
  connect(Delete1, &QAction::triggered, this, [this] {
    if (pageControlMain->currentWidget() == TSaccounts) Delete1Click();
  });
  // A finished edit that changed a caption is stored, however it ended:
  // Enter, the focus leaving, or a click on another node, which the tree
  // commits itself before it moves the selection (so the cursors still
  // stand on the edited node's row). Enter without a change stores and logs
  // the same text again; Escape changes nothing.
  connect(treeMain, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int column) {
    // Fires for any item change, so only column 0 of an editable kind counts, and only when the
    // text differs from the caption kept in CaptionRole; e.g. "Folder 1" renamed to "Inbox" is
    // stored, while Escape leaves the text equal and nothing happens.
    const std::optional<NodeKind> kind = kindOf(node);
    if (column != 0 || !kind || !captionEditable(*kind)) return;
    const QVariant caption = node->data(0, CaptionRole);
    if (!caption.isValid() || node->text(0) == caption.toString()) return;
    // Marks this edit as stored so the commitData handler below does not store it a second time.
    treeEditStored_ = true;
    treeMainEdited(node, node->text(0));
  });
  // The view writes the editor's text into the item (firing the handler above) before this handler
  // runs. std::exchange reads and clears the mark in one step, so each commit consumes at most one
  // mark; with no mark the text was unchanged, and it is stored again.
  connect(treeMain->itemDelegate(), &QAbstractItemDelegate::commitData, this, [this](QWidget*) {
    if (std::exchange(treeEditStored_, false)) return;
    if (QTreeWidgetItem* node = treeMain->currentItem()) treeMainEdited(node, node->text(0));
  });
  // Agent wizard (cfgman/agentedit).
  connect(A1, &QAction::triggered, this, &TfrmMain::A1Click);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  connectAgentsArea();
  connectPropertiesArea();
  connectTemplatesArea();
  connectMaintenanceArea();
  connectPreferencesArea();
  // Each help-menu action opens its web page.
  const std::pair<QAction*, const char*> pages[] = {
      {WebHome1, "https://www.example.com/karvix/"},
      {WebSupport1, "https://www.example.com/karvix/support/"},
      {WebProducts1, "https://www.example.com/karvix/products/"},
      {WebRegister1, "https://www.example.com/karvix/register/"}};
  for (const auto& [action, url] : pages) {
    // Copied into a std::string so the lambda owns its address after the loop ends.
    std::string address = url;
    connect(action, &QAction::triggered, this, [address] { sys::openUrl(address); });
  }
}

void TfrmMain::FormCreate() {
  try {
    // startManager is given the tables, the dial-up component and the settings to fill; its
    // messages are shown in a dialog. The folder values are copied only after it returns.
    startManager(tables_, agRas1, settings_, [](const std::string& m) { dialogs().showMessage(q(m)); });
    MessagesPath = settings_.messagesFolder;
    AgentsPath = settings_.agentsFolder;
    TemplatesPath = settings_.templatesFolder;
    DatabasePath = settings_.databaseFolder;
    populateGroups();
    QCoreApplication::processEvents();
  } catch (const std::exception& e) {
    // With the tables closed, started() is false and populateGroups does nothing; the folder
    // values are still taken from the settings, and the error is reported through the feed.
    tables_.close();
    MessagesPath = settings_.messagesFolder;
    AgentsPath = settings_.agentsFolder;
    TemplatesPath = settings_.templatesFolder;
    DatabasePath = settings_.databaseFolder;
    AppException(QString::fromUtf8(e.what()));
  }
}

void TfrmMain::SendtoLog(const QString& text, int level) { feed_.SendtoLog(text, level); }

void TfrmMain::AppException(const QString& message) { feed_.AppException(message); }

void TfrmMain::PlaySoundEffect(const QString& fileName) {
  // The settings are read again for each sound, so a change of preference applies to the next
  // sound.
  if (store::readSettings(store::Program::Manager).soundsDisabled) return;
  sys::playSound(sys::programFolder() + fileName.toStdString());
}

// RecnoRole holds the row that treeMainChange moves a cursor to. CaptionRole (left unset on the
// root) is what an edit is compared against. Only kinds that captionEditable allows become
// editable.
QTreeWidgetItem* TfrmMain::makeNode(const TreeItem& t, const QIcon& icon) {
  auto* node = new QTreeWidgetItem;
  node->setText(0, q(t.caption));
  node->setIcon(0, icon);
  node->setData(0, KindRole, static_cast<int>(t.kind));
  node->setData(0, RecnoRole, static_cast<qulonglong>(t.recno));
  if (t.kind != NodeKind::Root) node->setData(0, CaptionRole, q(t.caption));
  if (captionEditable(t.kind)) node->setFlags(node->flags() | Qt::ItemIsEditable);
  return node;
}

// Builds the item of `t` and its subtree outside any view (no model
// notifications per item); the folders are collected to be expanded once
// the tree is in the view.
QTreeWidgetItem* TfrmMain::makeNodes(const TreeItem& t, const QHash<int, QIcon>& icons,
                                     QList<QTreeWidgetItem*>& folders) {
  // A kind missing from the map gets an empty icon from QHash::value.
  QTreeWidgetItem* node = makeNode(t, icons.value(static_cast<int>(t.kind)));
  if (t.kind == NodeKind::Folder) folders.push_back(node);
  QList<QTreeWidgetItem*> children;
  children.reserve(static_cast<qsizetype>(t.children.size()));
  for (const TreeItem& c : t.children) children.push_back(makeNodes(c, icons, folders));
  // Children are added in one call after their own subtrees are complete.
  node->addChildren(children);
  return node;
}

void TfrmMain::populateGroups() {
  // With the tables closed the tree keeps whatever it showed before.
  if (!tables_.isOpen()) return;
  const TreeItem tree = buildAccountTree(tables_);
  // Painting stays off while the old items are cleared and the new tree is added.
  treeMain->setUpdatesEnabled(false);
  treeMain->clear();
  QHash<int, QIcon> icons;
  for (NodeKind k : {NodeKind::Root, NodeKind::Folder, NodeKind::Account, NodeKind::Agent})
    icons.insert(static_cast<int>(k), treeIcon(k));
  QList<QTreeWidgetItem*> folders;
  QTreeWidgetItem* root = makeNodes(tree, icons, folders);
  treeMain->addTopLevelItem(root);
  // Only the root and the folders open, so attachments stay hidden under closed accounts; with 100
  // folders of 100 accounts, 101 nodes are expanded and 10,000 accounts stay closed.
  root->setExpanded(true);
  for (QTreeWidgetItem* folder : folders) folder->setExpanded(true);
  treeMain->setUpdatesEnabled(true);
  statusBar()->setVisible(true);
  treeMain->viewport()->update();
}

std::optional<NodeKind> TfrmMain::kindOf(const QTreeWidgetItem* node) {
  // No node means no kind, which turns the selection commands off.
  if (!node) return std::nullopt;
  return static_cast<NodeKind>(node->data(0, KindRole).toInt());
}

void TfrmMain::setSelectionCommands(std::optional<NodeKind> kind) {
  // commandsFor maps the selected kind (or none) to which commands are enabled; the menu and
  // pop-up copies of a command follow the same flag.
  const CommandState s = commandsFor(kind);
  DetachAgent1->setEnabled(s.detach);
  popDetach->setEnabled(s.detach);
  Rename1->setEnabled(s.rename);
  btnModify->setEnabled(s.modifyButton);
  btnDelete->setEnabled(s.deleteButton);
  Delete1->setEnabled(s.deleteItem);
  Properties1->setEnabled(s.properties);
  AttachAgent1->setEnabled(s.attach);
  popAttach->setEnabled(s.attach);
}

void TfrmMain::treeMainChange(QTreeWidgetItem* node) {
  const std::optional<NodeKind> kind = kindOf(node);
  // Everything is turned off first, so a null node leaves all selection commands off.
  setSelectionCommands(std::nullopt);
  if (!kind) return;
  // Choosing any node other than an attachment slides the history panel shut; choosing another
  // attachment keeps it open and reloads it.
  if (*kind != NodeKind::Agent) RetractPanel(panelHistoryHolder);
  setSelectionCommands(kind);
  // The node's record number positions the cursor of its kind, so attach, detach and properties
  // then work on that row.
  const auto recno = static_cast<uint32_t>(node->data(0, RecnoRole).toULongLong());
  switch (*kind) {
    case NodeKind::Agent:
      tables_.TableAgents2->go(recno);
      loadHistory();
      // Lets the grid paint its new rows before the panel starts to slide open.
      QCoreApplication::processEvents();
      ExpandPanel(panelHistoryHolder);
      break;
    case NodeKind::Root: TSaccounts->setVisible(true); break;
    case NodeKind::Account: tables_.TableNodes2->go(recno); break;
    case NodeKind::Folder: tables_.TableGroups2->go(recno); break;
  }
}

void TfrmMain::loadHistory() {
  // The grid is cleared first, so each load replaces the rows shown before.
  GridAgentHistory->setRowCount(0);
  xbase::Cursor& a = *tables_.TableAgentActions;
  for (a.first(); !a.eof(); a.next()) {
    const int row = GridAgentHistory->rowCount();
    GridAgentHistory->insertRow(row);
    const xbase::Cursor::Date d = a.getDate("CREATEON");
    // An empty date leaves its cell blank instead of formatting it.
    const QString date = d.empty() ? QString() : q(sys::dateToStr(sys::DateTime::fromDate(d.year, d.month, d.day)));
    GridAgentHistory->setItem(row, 0, new QTableWidgetItem(q(a.getString("ACTION"))));
    GridAgentHistory->setItem(row, 1, new QTableWidgetItem(date));
    GridAgentHistory->setItem(row, 2, new QTableWidgetItem(q(a.getString("CREATEAT"))));
  }
}

void TfrmMain::PopupMenuTreePopup() {
  const PopupState p = popupFor(kindOf(treeMain->currentItem()));
  popNew->menuAction()->setVisible(p.newMenu);
  popDelete->setVisible(p.deleteItem);
  popSep1->setVisible(p.separators);
  popSep2->setVisible(p.separators);
  popAttach->setVisible(p.attach);
  popDetach->setVisible(p.detach);
  popProperties->setVisible(p.properties);
  // Rename stays visible for every kind, but mnuRenameClick opens an editor only where
  // captionEditable allows.
  popRename->setVisible(true);
}

bool TfrmMain::treeMainEditing(QTreeWidgetItem* node) {
  const std::optional<NodeKind> kind = kindOf(node);
  return kind && captionEditable(*kind);
}

void TfrmMain::mnuRenameClick() {
  QTreeWidgetItem* node = treeMain->currentItem();
  // Clears any mark left from an earlier edit, so it cannot swallow this edit's commit.
  treeEditStored_ = false;
  if (treeMainEditing(node)) treeMain->editItem(node, 0);
}

void TfrmMain::pageControlMainChange(int index) {
  DetachAgent1->setEnabled(false);
  Delete1->setEnabled(false);
  Properties1->setEnabled(false);
  AttachAgent1->setEnabled(false);
  Rename1->setEnabled(false);
  // treeMainChange(nullptr) only turns the commands off, so they stay off after returning to the
  // tab until a node is chosen again.
  if (pageControlMain->widget(index) == TSaccounts) treeMainChange(nullptr);
}

void TfrmMain::pauseStep() {
  if (animationPause) animationPause();
}

int TfrmMain::panelHeight(const QWidget* panel) {
  // Panels are sized with setFixedHeight, so their height is the maximum one
  // even while the layout has not run yet.
  return panel->maximumHeight() == QWIDGETSIZE_MAX ? panel->height() : panel->maximumHeight();
}

void TfrmMain::ExpandPanel(QWidget* panel) {
  // A panel taller than 100 pixels counts as open. From 0 it takes 18 steps (10, 20, ..., 170,
  // then 175), each pausing, setting the height and processing events.
  if (panelHeight(panel) > 100) return;
  panel->setVisible(true);
  PlaySoundEffect("slide.wav");
  int h = panelHeight(panel);
  while (h < kPanelOpenHeight) {
    h = std::min(h + 10, kPanelOpenHeight);
    pauseStep();
    panel->setFixedHeight(h);
    QCoreApplication::processEvents();
  }
}

void TfrmMain::RetractPanel(QWidget* panel) {
  // Shrinks in 30-pixel steps; 175 goes 145, 115, 85, 55, 25, 0, and a panel already at 0 is just
  // hidden.
  int h = panelHeight(panel);
  while (h >= 1) {
    h = std::max(h - 30, 0);
    pauseStep();
    panel->setFixedHeight(h);
    QCoreApplication::processEvents();
  }
  panel->hide();
}

void TfrmMain::FormResize() {
  // Column 0 takes the window width left after columns 1 and 2 and a 40-pixel margin.
  GridAgentHistory->setColumnWidth(
      0, width() - GridAgentHistory->columnWidth(1) - GridAgentHistory->columnWidth(2) - 40);
  lstVAgents->setColumnWidth(0, width() - 20);
  lstVTemplates->setColumnWidth(0, width() - 20);
}

void TfrmMain::L1Click() {
  // With no status window set, nothing opens.
  if (TfrmStatus* w = feed_.statusWindow()) {
    w->show();
    w->raise();
  }
}

void TfrmMain::Refresh1Click() {
  QWidget* page = pageControlMain->currentWidget();
  // Refresh re-reads only the list of the tab shown.
  if (page == TSaccounts) populateGroups();
  else if (page == TSagents) RefreshAgents();
  else RefreshTemplates();
}

void TfrmMain::About1Click() {
  TSplashForm about(this);
  PlaySoundEffect("about.wav");
  dialogs().runModal(about);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The first show alone closes the splash window through onFirstShow and re-reads the agents, the
  // templates and the tree.
  if (shownOnce_) return;
  shownOnce_ = true;
  if (onFirstShow) onFirstShow();
  RefreshAgents();
  RefreshTemplates();
  populateGroups();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The message editors close first, each asking about unsaved work; one
  // that stays open (Cancel) keeps the program open.
  if (!closed_)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* editor = dynamic_cast<TfrmMessage*>(w); editor && editor->isVisible() && !editor->close()) {
        event->ignore();
        return;
      }
  if (!closed_) {
    closed_ = true;
    // The folders are written only when a database folder is known, from a copy of the settings
    // holding the current path values; a write error is reported and closing goes on.
    if (!settings_.databaseFolder.empty()) {
      store::Settings s = settings_;
      s.messagesFolder = MessagesPath;
      s.agentsFolder = AgentsPath;
      s.databaseFolder = DatabasePath;
      try {
        store::writeFolders(s);
      } catch (const std::exception& e) {
        AppException(QString::fromUtf8(e.what()));
      }
    }
    // The tables close after the settings are written.
    tables_.close();
  }
  event->accept();
}

}  // namespace cfgman
