#include "cfgman/preferences/preferences.h"

#include "cfgman/status/operator_dialogs.h"
#include "platform/system/error.h"

namespace cfgman {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string text(const QLineEdit* box) { return box->text().toStdString(); }

// Step 4: the operator confirms a new messages path, or the old one comes back.
void confirmMessagesPath(TfrmPref& pref, const std::string& previous) {
  if (text(pref.edtMessagesPath) == previous) return;
  const OperatorDialogs::Answer a = dialogs().askYesNoCancel(
      "Confirm", "You have selected a new messages path.  Are you sure you want to store messages in " +
                     pref.edtMessagesPath->text() + "?");
  if (a == OperatorDialogs::Answer::Yes) return;
  // Not sure is not yes: the path messages are kept under stays as it was.
  pref.edtMessagesPath->setText(q(previous));
  dialogs().showMessage("Your messages path has been restored to the previous setting.");
}

// A folder box left empty (or holding only blanks, which the settings file
// drops) would make the next start of both programs fail, since a folder
// without a name can be neither created nor opened: that folder keeps its
// previous setting, and the operator is told.
void keepFoldersNotEmpty(TfrmPref& pref, const FolderPaths& previous) {
  const struct {
    QLineEdit* box;
    const char* name;
    const std::string& path;
  } folders[] = {{pref.edtMessagesPath, "messages", previous.messages},
                 {pref.edtAgentsPath, "agents", previous.agents},
                 {pref.edtDatabases, "databases", previous.database},
                 {pref.edtTemplates, "templates", previous.templates}};
  for (const auto& f : folders) {
    if (!f.box->text().trimmed().isEmpty()) continue;
    f.box->setText(q(f.path));
    dialogs().showMessage(QString("The %1 folder cannot be empty.  It has been restored to the previous setting.")
                              .arg(f.name));
  }
}

}  // namespace

void fillPreferences(TfrmPref& pref, const dialup::TagRas& ras, const store::Settings& stored,
                     const FolderPaths& paths) {
  pref.RASComboBox->clear();
  pref.RASComboBox->addItem("None");
  for (const std::string& entry : ras.entries()) pref.RASComboBox->addItem(q(entry));
  pref.RASComboBox->setCurrentIndex(pref.RASComboBox->findText(q(ras.entryName()), Qt::MatchExactly | Qt::MatchCaseSensitive));
  pref.setMethod(connectMethodOf(stored.connectMethod));
  pref.chkDisableSounds->setChecked(stored.soundsDisabled);
  pref.edtMessagesPath->setText(q(paths.messages));
  pref.edtAgentsPath->setText(q(paths.agents));
  pref.edtTemplates->setText(q(paths.templates));
  pref.edtDatabases->setText(q(paths.database));
  pref.optDUNClick();
}

void storePreferences(TfrmPref& pref, dialup::TagRas& ras, FolderPaths& paths, const std::string& iniFile) {
  const std::string entry = pref.RASComboBox->currentIndex() >= 0 ? pref.RASComboBox->currentText().toStdString() : "";
  ras.setEntryName("");
  try {
    ras.setEntryName(entry);
  } catch (const sys::Error& e) {
    dialogs().showMessage(QString::fromUtf8(e.what()));
  }
  const ConnectMethod method = pref.method();
  store::writeConnectMethod(connectMethodName(method), iniFile);
  if (method == ConnectMethod::Ras) store::writeRasService(ras.entryName(), iniFile);

  keepFoldersNotEmpty(pref, paths);
  confirmMessagesPath(pref, paths.messages);
  store::Settings folders;
  folders.messagesFolder = text(pref.edtMessagesPath);
  folders.agentsFolder = text(pref.edtAgentsPath);
  folders.databaseFolder = text(pref.edtDatabases);
  folders.templatesFolder = text(pref.edtTemplates);
  store::writeFolders(folders, iniFile);
  store::writeTemplatesFolder(folders.templatesFolder, iniFile);
  paths = {folders.messagesFolder, folders.agentsFolder, folders.templatesFolder, folders.databaseFolder};

  store::writeSoundsDisabled(pref.chkDisableSounds->isChecked(), iniFile);
}

}  // namespace cfgman
