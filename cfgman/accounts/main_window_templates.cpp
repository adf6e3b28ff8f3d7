// The main window's Auto-Reply Templates tab: the templates of the
// templates folder, its toolbar and the message editors it opens. The list
// holds names only; editors live on their own once opened.
#include <QCoreApplication>
#include <QFile>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

#include "cfgman/accounts/main_window.h"
#include "cfgman/accounts/toolbar_icons.h"
#include "cfgman/status/operator_dialogs.h"
#include "cfgman/templates/message_editor.h"
#include "cfgman/templates/template_folder.h"
#include "platform/system/error.h"

namespace cfgman {

void TfrmMain::buildTemplatesTab() {
  auto* layout = new QVBoxLayout(TStemplates);
  const TabToolbar bar = addTabToolbar(TStemplates, layout, "btnAR");
  btnARNew = bar.newItem;
  btnARModify = bar.modifyItem;
  btnARDelete = bar.deleteItem;
  lstVTemplates = new QTreeWidget(TStemplates);
  lstVTemplates->setObjectName("lstVTemplates");
  lstVTemplates->setRootIsDecorated(false);
  lstVTemplates->setHeaderLabels({"Template Name"});
  lstVTemplates->setSelectionMode(QAbstractItemView::SingleSelection);
  // Names are not edited in place: the list could not give the file the
  // new name.
  lstVTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The column spans the window (FormResize); no scroll bar for the margin.
  lstVTemplates->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(lstVTemplates, 1);
}

void TfrmMain::connectTemplatesArea() {
  connect(MailMessageTemplate1, &QAction::triggered, this, &TfrmMain::MailMessageTemplate1Click);
  connect(btnARNew, &QAction::triggered, this, &TfrmMain::MailMessageTemplate1Click);
  connect(btnARModify, &QAction::triggered, this, &TfrmMain::btnARModifyClick);
  connect(btnARDelete, &QAction::triggered, this, &TfrmMain::btnARDeleteClick);
  connect(lstVTemplates, &QTreeWidget::itemDoubleClicked, this, &TfrmMain::btnARModifyClick);
  connect(lstVTemplates, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::lstVTemplatesChange);
  // The menu's Delete and Properties act on this tab while it is active;
  // becoming active re-evaluates the commands (after the window's own tab
  // change handler has disabled them).
  connect(Delete1, &QAction::triggered, this, [this] {
    if (pageControlMain->currentWidget() == TStemplates) btnARDeleteClick();
  });
  connect(Properties1, &QAction::triggered, this, [this] {
    if (pageControlMain->currentWidget() == TStemplates) btnARModifyClick();
  });
  connect(pageControlMain, &QTabWidget::currentChanged, this, [this](int index) {
    if (pageControlMain->widget(index) == TStemplates) lstVTemplatesChange();
  });
}

void TfrmMain::RefreshTemplates() {
  lstVTemplates->clear();
  for (const TemplateFile& t : listTemplates(TemplatesPath)) {
    auto* row = new QTreeWidgetItem(lstVTemplates, QStringList{t.name});
    row->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    row->setData(0, TemplatePathRole, t.path);
  }
  lstVTemplatesChange();
}

void TfrmMain::lstVTemplatesChange() {
  const bool selected = !lstVTemplates->selectedItems().isEmpty();
  btnARModify->setEnabled(selected);
  btnARDelete->setEnabled(selected);
  if (pageControlMain->currentWidget() != TStemplates) return;
  Delete1->setEnabled(selected);
  Properties1->setEnabled(selected);
}

void TfrmMain::MailMessageTemplate1Click() {
  pageControlMain->setCurrentWidget(TStemplates);
  auto* editor = new TfrmMessage(QString::fromStdString(TemplatesPath));
  // The sender is the account the account cursor stands on.
  const auto& nodes = tables_.TableNodes2;
  if (nodes && nodes->recno() != 0 && !nodes->deleted()) {
    editor->lblFromName->setText(QString::fromStdString(nodes->getString("NODE")));
    editor->lblFromAddress->setText(QString::fromStdString(nodes->getString("ADDRESS")));
  }
  editor->showEditor();
  editor->lblSubjectClick();
}

void TfrmMain::btnARModifyClick() {
  const QList<QTreeWidgetItem*> selected = lstVTemplates->selectedItems();
  if (selected.isEmpty()) return;
  const QString path = selected.first()->data(0, TemplatePathRole).toString();
  auto editor = std::make_unique<TfrmMessage>(QString::fromStdString(TemplatesPath));
  editor->openedFromFile = true;
  editor->currentFile = path;
  editor->MailMessage.loadFromFile(path.toStdString());
  // No account is chosen for an opened template: it keeps the sender it
  // was saved with.
  const mail::MailAddress sender = editor->MailMessage.sender();
  editor->lblFromName->setText(QString::fromStdString(sender.name));
  editor->lblFromAddress->setText(QString::fromStdString(sender.address));
  editor->showEditor();
  editor.release();  // it lives until it is closed
}

void TfrmMain::btnARDeleteClick() {
  if (!dialogs().askYesNo(" Delete Confirmation", "Are you sure you want to delete this template?"))
    return;
  try {
    const QList<QTreeWidgetItem*> selected = lstVTemplates->selectedItems();
    if (selected.isEmpty()) throw sys::Error("No template is selected");
    QFile file(selected.first()->data(0, TemplatePathRole).toString());
    if (!file.remove()) throw sys::Error(file.errorString().toStdString());
  } catch (const std::exception&) {
    dialogs().showMessage("Unable to delete template");
  }
  RefreshTemplates();
}

}  // namespace cfgman
