// Helpers for the message editor tests: a templates folder in a temporary
// folder, scripted operator, file pickers and printer, the editors open at
// the moment, a message file written by the message object itself, and a
// way to drop files onto a widget as a file manager would.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstdlib>
#include <optional>
#include <string>

#include "../agentedit/agentedit_support.h"
#include "../support/cfgman_app.h"
#include "cfgman/templates/message_editor.h"
#include "cfgman/templates/text_printer.h"
#include "platform/mail/message.h"
#include "platform/system/files.h"
#include "tests/support/temp_dir.h"

namespace cfgman::testing {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// A message file as the message object reads it.
inline mail::TmsMessage load(const std::string& path) {
  mail::TmsMessage m;
  m.loadFromFile(path);
  return m;
}

// Every visible message editor.
inline QList<TfrmMessage*> openEditors() {
  QList<TfrmMessage*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = qobject_cast<TfrmMessage*>(w); e && e->isVisible()) out << e;
  return out;
}

// Closes every editor without questions and lets the closed ones go.
inline void discardEditors() {
  for (TfrmMessage* e : openEditors()) {
    e->setModified(false);
    e->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Drops local files onto a widget, entering first as a drag does.
inline void dropFiles(QWidget* target, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// Answers pickFiles from a queue of path lists (none when empty).
class ScriptedFilesPicker {
 public:
  ScriptedFilesPicker() {
    previous_ = setFilesPicker([this](QWidget*, const FilePickRequest& r) {
      requests.push_back(r);
      if (answers.empty()) return QStringList{};
      QStringList a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~ScriptedFilesPicker() { setFilesPicker(previous_); }
  std::vector<FilePickRequest> requests;
  std::deque<QStringList> answers;

 private:
  FilesPicker previous_;
};

// Points the system's temporary folder at a path that cannot hold folders
// while it lives, so scratch files cannot be written.
class UnusableTempFolder {
 public:
  explicit UnusableTempFolder(const std::string& plainFile) {
    if (const char* t = std::getenv("TMPDIR")) previous_ = t;
    setenv("TMPDIR", plainFile.c_str(), 1);
  }
  ~UnusableTempFolder() {
    if (previous_)
      setenv("TMPDIR", previous_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> previous_;
};

// Errors that reach the application's handler.
class CaughtErrors {
 public:
  CaughtErrors() {
    app().onException = [this](const QString& m) { seen << m; };
  }
  ~CaughtErrors() { app().onException = nullptr; }
  QStringList seen;
};

// A templates folder, the scripted operator and pickers, and editors that
// are all gone after each test.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    sys::forceDirectories(folder());
  }
  void TearDown() override { discardEditors(); }

  std::string folder() const { return dir.path() + "/templates/"; }
  std::string file(const std::string& name) const { return dir.path() + "/" + name; }
  // A file with the given content in the temporary folder.
  std::string makeFile(const std::string& name, const std::string& content) const {
    kxtest::writeFileBytes(file(name), content);
    return file(name);
  }
  TfrmMessage* newEditor() {
    auto* e = new TfrmMessage(q(folder()));
    e->showEditor();
    return e;
  }
  // An editor on a template file, as the template list opens one.
  TfrmMessage* openEditor(const std::string& path) {
    auto* e = new TfrmMessage(q(folder()));
    e->openedFromFile = true;
    e->currentFile = q(path);
    e->MailMessage.loadFromFile(path);
    e->showEditor();
    return e;
  }

  kxtest::TempDir dir{"kx-templates"};
  ScriptedDialogs dialogs;
  ScriptedPicker picker;
  ScriptedFilesPicker filesPicker;
};

}  // namespace cfgman::testing
