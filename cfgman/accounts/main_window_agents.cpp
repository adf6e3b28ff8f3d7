// The main window's Agents tab: the agent list of the agents folder, its
// toolbar and pop-up menu, renaming and deleting agent files, and attaching
// agents to accounts and detaching them. The list holds names only; an
// item's CaptionRole keeps the name its file has, so a failed rename can
// put it back.
#include <QCoreApplication>
#include <QHeaderView>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

#include "cfgman/accounts/main_window.h"
#include "cfgman/accounts/toolbar_icons.h"
#include "cfgman/accounts/tree_icons.h"
#include "cfgman/agents/agent_files.h"
#include "cfgman/agents/agent_picker.h"
#include "cfgman/agents/attachment.h"
#include "cfgman/status/operator_dialogs.h"
#include "platform/system/error.h"

namespace cfgman {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QAction* popupItem(QMenu* menu, const QString& caption, const QString& name) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

}  // namespace

void TfrmMain::buildAgentsTab() {
  agentListPause = [] { QThread::msleep(10); };
  auto* layout = new QVBoxLayout(TSagents);
  const TabToolbar bar = addTabToolbar(TSagents, layout);
  toolbarAgents = bar.bar;
  btnAgentsNew = bar.newItem;
  btnAgentsModify = bar.modifyItem;
  btnAgentsDelete = bar.deleteItem;

  lstVAgents = new QTreeWidget(TSagents);
  lstVAgents->setObjectName("lstVAgents");
  lstVAgents->setRootIsDecorated(false);
  lstVAgents->setHeaderLabels({"Agent Name"});
  lstVAgents->setSelectionMode(QAbstractItemView::SingleSelection);
  // An edit starts with a click on the caption of the selected row.
  lstVAgents->setEditTriggers(QAbstractItemView::SelectedClicked);
  lstVAgents->setContextMenuPolicy(Qt::CustomContextMenu);
  // The column spans the window (FormResize); no scroll bar for the margin.
  lstVAgents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(lstVAgents, 1);

  popupAgents = new QMenu(this);
  popupAgents->setObjectName("popupAgents");
  popAgentsNew = popupItem(popupAgents, "New...", "popAgentsNew");
  popAgentsDelete = popupItem(popupAgents, "Delete...", "popAgentsDelete");
  popupAgents->addSeparator();
  popAgentsProperties = popupItem(popupAgents, "Properties...", "popAgentsProperties");
}

void TfrmMain::connectAgentsArea() {
  for (QAction* a : {btnAgentsNew, popAgentsNew})
    connect(a, &QAction::triggered, this, &TfrmMain::btnAgentsNewClick);
  for (QAction* a : {btnAgentsModify, popAgentsProperties})
    connect(a, &QAction::triggered, this, &TfrmMain::btnAgentsModifyClick);
  for (QAction* a : {btnAgentsDelete, popAgentsDelete})
    connect(a, &QAction::triggered, this, &TfrmMain::btnAgentsDeleteClick);
  connect(lstVAgents, &QTreeWidget::itemDoubleClicked, this, [this] { btnAgentsModifyClick(); });
  // File > Delete and File > Properties act on the agent list while its tab
  // is the active one.
  connect(Delete1, &QAction::triggered, this, [this] {
    if (pageControlMain->currentWidget() == TSagents) btnAgentsDeleteClick();
  });
  connect(Properties1, &QAction::triggered, this, [this] {
    if (pageControlMain->currentWidget() == TSagents) btnAgentsModifyClick();
  });
  connect(lstVAgents, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::lstVAgentsChange);
  // Runs after the main window's own tab-change handler, which disabled the
  // selection commands.
  connect(pageControlMain, &QTabWidget::currentChanged, this, [this](int index) {
    if (pageControlMain->widget(index) == TSagents) lstVAgentsChange();
  });
  // The end of an in-place edit, however it ended (Enter, the focus
  // leaving, a click on another row, which the list commits itself): a
  // caption that differs from its file's name is a rename. Escape commits
  // nothing.
  connect(lstVAgents, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    const QVariant caption = item->data(0, CaptionRole);
    if (column == 0 && caption.isValid() && item->text(0) != caption.toString())
      lstVAgentsEdited(item, item->text(0));
  });
  connect(lstVAgents, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popupAgents->popup(lstVAgents->viewport()->mapToGlobal(p)); });
  for (QAction* a : {AttachAgent1, popAttach})
    connect(a, &QAction::triggered, this, &TfrmMain::mnuAttachClick);
  for (QAction* a : {DetachAgent1, popDetach})
    connect(a, &QAction::triggered, this, &TfrmMain::mnuDetachClick);
}

void TfrmMain::RefreshAgents() {
  const std::vector<std::string> names = listAgentNames(AgentsPath);
  lstVAgents->clear();
  for (const std::string& name : names) {
    auto* item = new QTreeWidgetItem(lstVAgents, {q(name)});
    item->setIcon(0, treeIcon(NodeKind::Agent));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(0, CaptionRole, q(name));
  }
  lstVAgentsChange();
}

void TfrmMain::lstVAgentsChange() {
  const bool selected = !lstVAgents->selectedItems().isEmpty();
  btnAgentsModify->setEnabled(selected);
  btnAgentsDelete->setEnabled(selected);
  // The File menu's items belong to whichever tab is active.
  if (pageControlMain->currentWidget() != TSagents) return;
  Delete1->setEnabled(selected);
  Properties1->setEnabled(selected);
}

void TfrmMain::btnAgentsNewClick() {
  A1Click();
  // Let the wizard's file settle before the folder is listed again.
  QCoreApplication::processEvents();
  for (int i = 0; i < 11; ++i) {
    QCoreApplication::processEvents();
    if (agentListPause) agentListPause();
  }
  RefreshAgents();
}

void TfrmMain::btnAgentsDeleteClick() {
  if (!dialogs().askYesNo(" Delete Confirmation", "Are you sure you want to delete this agent?"))
    return;
  try {
    const QList<QTreeWidgetItem*> selected = lstVAgents->selectedItems();
    if (selected.isEmpty()) throw sys::Error("No agent is selected");
    deleteAgentFile(AgentsPath, selected.first()->data(0, CaptionRole).toString().toStdString());
    RefreshAgents();
  } catch (const std::exception&) {
    dialogs().showMessage("Unable to delete agent");
  }
}

void TfrmMain::lstVAgentsEdited(QTreeWidgetItem* item, const QString& text) {
  const QString old = item->data(0, CaptionRole).toString();
  if (renameAgentFile(AgentsPath, old.toStdString(), text.toStdString())) {
    item->setData(0, CaptionRole, text);
    return;
  }
  dialogs().showMessage("Unable to rename agent");
  item->setText(0, old);
}

void TfrmMain::mnuAttachClick() {
  if (!tables_.isOpen()) return;
  RefreshAgents();
  QCoreApplication::processEvents();
  QStringList names;
  for (int i = 0; i < lstVAgents->topLevelItemCount(); ++i)
    names << lstVAgents->topLevelItem(i)->text(0);
  TfrmAgents picker(names, this);
  if (dialogs().runModal(picker) != QDialog::Accepted) return;
  // OK with no entry chosen attaches nothing.
  const std::optional<QString> agent = picker.selectedAgent();
  if (!agent) return;
  // The attachment's column would cut a longer name, and the processor would
  // then look for an agent file that does not exist: the agent would never run.
  if (!fitsAttachment(agent->toStdString())) {
    dialogs().showMessage(QString("Unable to attach agent: its name is longer than %1 characters. "
                                  "Rename it and attach it again.")
                              .arg(kAgentColumnWidth));
    return;
  }

  // The account's row is read again: another program may have deleted it
  // since it was selected, and a row linked to no account would never run.
  xbase::Cursor& account = *tables_.TableNodes2;
  if (account.recno() != 0) account.go(account.recno());
  if (account.recno() == 0) throw sys::Error("The account selected in the tree no longer exists");
  const Attachment row =
      appendAttachment(*tables_.TableAgents2, account.getString("UNIQUE_ID"), agent->toStdString());
  // The node goes under the selected node when that is the account's own;
  // otherwise (the account properties attach while the tree shows another
  // selection, or none after a rebuild) the tree is built anew.
  QTreeWidgetItem* parent = treeMain->currentItem();
  if (kindOf(parent) == NodeKind::Account &&
      parent->data(0, RecnoRole).toULongLong() == account.recno()) {
    parent->addChild(
        makeNode({NodeKind::Agent, agent->toStdString(), row.recno, {}}, treeIcon(NodeKind::Agent)));
  } else {
    populateGroups();
  }
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  treeMain->expandAll();
}

void TfrmMain::mnuDetachClick() {
  if (!tables_.isOpen()) return;
  if (!dialogs().askYesNo("Removal Confirmation", "Are you sure you want to detatch this agent?"))
    return;
  tables_.TableAgents2->remove();
  populateGroups();
  treeMain->expandAll();
}

}  // namespace cfgman
