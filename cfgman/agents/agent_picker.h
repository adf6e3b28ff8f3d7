// TfrmAgents, "Agents": the agent picker of the attach command. It shows the
// given agent names in icon view with large icons; "OK" (the default button)
// and a double-click on an entry accept, "Cancel" and Escape reject.
// selectedAgent() is the chosen name, none when no entry is selected.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <optional>

namespace cfgman {

class TfrmAgents : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAgents(const QStringList& agentNames, QWidget* parent = nullptr);

  std::optional<QString> selectedAgent() const;

  QListWidget* lstAgents;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

}  // namespace cfgman
