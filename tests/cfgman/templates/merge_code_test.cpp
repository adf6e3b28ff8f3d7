// The merge-code catalogue and its insertion into the body: what each way
// of choosing inserts, at the caret or over the selection, as one undoable
// edit, and the clipboard left as it was.
#include <QClipboard>
#include <QTest>

#include "cfgman/templates/merge_code_dialog.h"
#include "templates_support.h"

namespace cfgman::testing {
namespace {

// Tests the merge-code dialog TfrmUpdateField and how the message editor puts its result into the
// body. insertWith sets a dialogs.fill callback and then triggers the editor's F1 action; the
// callback shows the dialog and passes it to a case function. The case function's return value is
// the dialog result the editor acts on. Codes take the form <<CATEGORY~VALUE>>: the category comes
// from the left list, and the value comes from the entry box or a picked entry, with ASCII letters
// upper-cased and other characters kept. The last test checks that a selection is replaced, where
// the caret ends up, that one undo reverts the edit and that the clipboard is untouched.
class MergeCodeTest : public EditorTest {
 protected:
  // Runs Insert > "&Merge Code..." with the dialog handled by `use`.
  void insertWith(TfrmMessage* e, std::function<int(TfrmUpdateField&)> use) {
    dialogs.fill = [use](QDialog& d) {
      // A reference dynamic_cast throws if the editor opens some other dialog, which fails the
      // test instead of misrouting the call.
      auto& f = dynamic_cast<TfrmUpdateField&>(d);
      // The dialog is shown so that visibility checks and mouse clicks on its lists behave as they
      // would on screen.
      f.show();
      return use(f);
    };
    e->F1->trigger();
  }
  static void click(QTreeWidget* list, const QString& caption) {
    // value(0) gives nullptr when no item has that caption, and the assertion then reports it.
    QTreeWidgetItem* item = list->findItems(caption, Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr);
    // Clicks the centre of the item's rectangle in viewport coordinates, where the list takes its
    // mouse input.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
  }
  static int ok(TfrmUpdateField& f) {
    // Returns the result the OK button left on the dialog, so the editor sees Accepted.
    f.btnOK->click();
    return f.result();
  }
};

TEST_F(MergeCodeTest, CatalogueOpensOnReplyToHeaderWithItsEntries) {
  TfrmUpdateField f;
  f.show();
  EXPECT_EQ(f.windowTitle(), "Insert Merge Code");
  ASSERT_EQ(f.lstVCatagory->count(), 2);
  EXPECT_EQ(f.lstVCatagory->item(0)->text(), "Reply to Header");
  EXPECT_EQ(f.lstVCatagory->item(1)->text(), "System");
  // The dialog opens on the first category with only that category's panel showing.
  EXPECT_EQ(f.lstVCatagory->currentRow(), 0);
  EXPECT_TRUE(f.pnlReplyHeader->isVisible());
  EXPECT_FALSE(f.pnlSystem->isVisible());
  EXPECT_EQ(f.lstVPos->headerItem()->text(0), "Possible Uses");
  QStringList reply, system;
  for (int i = 0; i < f.lstVPos->topLevelItemCount(); ++i)
    reply << f.lstVPos->topLevelItem(i)->text(0);
  for (int i = 0; i < f.lstVPos2->topLevelItemCount(); ++i)
    system << f.lstVPos2->topLevelItem(i)->text(0);
  EXPECT_EQ(reply, (QStringList{"Subject", "FromName", "Date", "To", "CC"}));
  EXPECT_EQ(system, (QStringList{"CURRENTNODE", "CURRENTNODEADDRESS"}));
}

TEST_F(MergeCodeTest, EachWayOfChoosingInsertsItsCode) {
  struct Case {
    const char* name;
    std::function<int(TfrmUpdateField&)> use;
    const char* inserted;  // nullptr: nothing
  };
  const Case cases[] = {
      {"empty value", ok, "<<REPLYHEADER~>>"},
      {"empty value under System",
       [](TfrmUpdateField& f) {
         f.lstVCatagory->setCurrentRow(1);
         return ok(f);
       },
       "<<SYSTEM~>>"},
      {"typed in lower case",
       [](TfrmUpdateField& f) {
         QTest::keyClicks(f.edtValue, "date");
         return ok(f);
       },
       "<<REPLYHEADER~DATE>>"},
      {"entry clicked, then the other category",
       [](TfrmUpdateField& f) {
         // Picking an entry fills the value, and switching category afterwards keeps that value,
         // so SUBJECT ends up under SYSTEM.
         click(f.lstVPos, "Subject");
         f.lstVCatagory->setCurrentRow(1);
         EXPECT_TRUE(f.pnlSystem->isVisible());
         EXPECT_FALSE(f.pnlReplyHeader->isVisible());
         return ok(f);
       },
       "<<SYSTEM~SUBJECT>>"},
      {"double-click",
       [](TfrmUpdateField& f) {
         f.lstVCatagory->setCurrentRow(1);
         QCoreApplication::processEvents();  // lays out the panel just shown
         QTreeWidgetItem* item = f.lstVPos2->topLevelItem(0);
         // A double-click is a click followed by the double-click event.
         const QPoint at = f.lstVPos2->visualItemRect(item).center();
         QTest::mousePress(f.lstVPos2->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseRelease(f.lstVPos2->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(f.lstVPos2->viewport(), Qt::LeftButton, {}, at);
         EXPECT_FALSE(f.isVisible());
         return f.result();  // closed with OK by the double-click
       },
       "<<SYSTEM~CURRENTNODE>>"},
      {"keyboard in the entry list",
       [](TfrmUpdateField& f) {
         f.lstVPos->setFocus();
         // Starting from the first entry, Down moves to the second one, FromName, which becomes
         // the value.
         f.lstVPos->setCurrentItem(f.lstVPos->topLevelItem(0));
         QTest::keyClick(f.lstVPos, Qt::Key_Down);
         return ok(f);
       },
       "<<REPLYHEADER~FROMNAME>>"},
      {"value with other characters",
       [](TfrmUpdateField& f) {
         f.edtValue->setText("formatdatetime(yyyy)é");
         return ok(f);
       },
       "<<REPLYHEADER~FORMATDATETIME(YYYY)é>>"},
      {"cancel",
       [](TfrmUpdateField& f) {
         click(f.lstVPos, "Date");
         // Cancelling after picking an entry leaves both the body and the modified flag as they
         // were.
         f.btnCancel->click();
         return f.result();
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmMessage* e = newEditor();
    e->REBody->setPlainText("Hello world");
    QTextCursor at = e->REBody->textCursor();
    // Position 6 lies between "Hello " and "world", so an inserted code lands there.
    at.setPosition(6);
    e->REBody->setTextCursor(at);
    // Cleared so that the modified check below reflects only the insertion.
    e->setModified(false);
    insertWith(e, c.use);
    EXPECT_EQ(e->REBody->toPlainText(),
              c.inserted ? "Hello " + QString(c.inserted) + "world" : "Hello world");
    EXPECT_EQ(e->modified(), c.inserted != nullptr);
    discardEditors();
  }
}

TEST_F(MergeCodeTest, CodeReplacesTheSelectionAsOneUndoableEditAndLeavesTheClipboard) {
  QApplication::clipboard()->setText("on the clipboard");
  TfrmMessage* e = newEditor();
  e->REBody->setPlainText("Dear Sir,\nthanks");
  QTextCursor sel = e->REBody->textCursor();
  sel.setPosition(5);
  sel.setPosition(8, QTextCursor::KeepAnchor);  // "Sir"
  e->REBody->setTextCursor(sel);
  insertWith(e, [](TfrmUpdateField& f) {
    click(f.lstVPos, "FromName");
    return ok(f);
  });
  EXPECT_EQ(e->REBody->toPlainText(), "Dear <<REPLYHEADER~FROMNAME>>,\nthanks");
  // The code is inserted without passing through the clipboard.
  EXPECT_EQ(QApplication::clipboard()->text(), "on the clipboard");
  // Position 5 plus the 24 characters of <<REPLYHEADER~FROMNAME>> gives 29.
  EXPECT_EQ(e->REBody->textCursor().position(), 29);  // the caret after the code
  // A single undo brings "Sir" back, so the replacement was recorded as one edit.
  e->EditUndo1->trigger();
  EXPECT_EQ(e->REBody->toPlainText(), "Dear Sir,\nthanks");
}

}  // namespace
}  // namespace cfgman::testing
