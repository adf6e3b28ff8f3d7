/*
 * Builds the Agents picker: a single-selection icon list of the given names, with OK and Cancel.
 * The button box and a double-click close the dialog through accept or reject, and selectedAgent
 * then reads the chosen entry.
 */
#include "cfgman/agents/agent_picker.h"

#include <QDialogButtonBox>
#include <QStyle>
#include <QVBoxLayout>

namespace cfgman {

TfrmAgents::TfrmAgents(const QStringList& agentNames, QWidget* parent) : QDialog(parent) {
  setObjectName("frmAgents");
  setWindowTitle("Agents");
  auto* layout = new QVBoxLayout(this);

  lstAgents = new QListWidget(this);
  lstAgents->setObjectName("lstAgents");
  lstAgents->setViewMode(QListView::IconMode);
  lstAgents->setIconSize(QSize(32, 32));
  lstAgents->setResizeMode(QListView::Adjust);
  lstAgents->setMovement(QListView::Static);
  lstAgents->setSelectionMode(QAbstractItemView::SingleSelection);
  // Equal cells in rows; a long name wraps inside its cell.
  const QFontMetrics fm = lstAgents->fontMetrics();
  // A cell is about 18 average characters wide; its height holds the 32-pixel icon, three text
  // lines and an 8-pixel margin, so a name wraps onto at most three lines.
  lstAgents->setGridSize(QSize(fm.averageCharWidth() * 18, 32 + 3 * fm.height() + 8));
  lstAgents->setWordWrap(true);
  // Leaves room for three columns and two rows of cells plus margins: with cells 126 by 83, the
  // list is at least 402 by 174.
  lstAgents->setMinimumSize(lstAgents->gridSize().width() * 3 + 24, lstAgents->gridSize().height() * 2 + 8);
  const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const QString& name : agentNames) new QListWidgetItem(icon, name, lstAgents);
  layout->addWidget(lstAgents, 1);

  auto* buttons = new QDialogButtonBox(this);
  btnOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  btnCancel->setObjectName("btnCancel");
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lstAgents, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

std::optional<QString> TfrmAgents::selectedAgent() const {
  const QList<QListWidgetItem*> selected = lstAgents->selectedItems();
  // OK with nothing clicked gives no name; with single selection at most one item is selected, so
  // first() is that item.
  if (selected.isEmpty()) return std::nullopt;
  return selected.first()->text();
}

}  // namespace cfgman
