// The restriction wizard and the restriction properties dialog on their
// own: their starting state, the panel of each condition kind, the name
// page's Finish, and a stored restriction shown and written back.
#include <gtest/gtest.h>
#include <QTest>

#include <tuple>

#include "../support/cfgman_app.h"
#include "cfgman/rules/rule_properties.h"
#include "cfgman/rules/rule_wizard.h"

namespace cfgman::testing {
namespace {

// Collects the object names of the three condition panels that are visible within `top`, in the
// order contains, longer, size; an empty list means none of them shows.
QStringList visiblePanels(const RestrictionControls& c, const QWidget* top) {
  QStringList s;
  for (const QWidget* w : {c.pnlContains, c.pnlLonger, c.pnlSize})
    if (w->isVisibleTo(top)) s << w->objectName();
  return s;
}

TEST(RuleWizard, StartsOnContainsFromWithYesAndFinishesOnlyWithAName) {
  // Makes sure the application object exists before any widget is built.
  app();
  TfrmRuleWiz w;
  w.show();
  EXPECT_EQ(w.windowTitle(), "Restriction Wizard");
  // The wizard must offer no title-bar close button, so it can only be left through its own
  // buttons.
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(w.controls.cmbCondition->currentText(), "If header field contains");
  EXPECT_EQ(w.controls.cmbField->currentText(), "From");
  EXPECT_EQ(w.controls.cmbLengthField->currentText(), "Select a field:");
  EXPECT_EQ(w.controls.cmbAction1->currentText(), "YES");
  EXPECT_EQ(w.controls.cmbAction2->currentText(), "YES");
  EXPECT_EQ(visiblePanels(w.controls, &w), QStringList{"pnlContains"});
  // Two steps forward from the first page reach the name page, which the next line asserts before
  // the Finish checks depend on it.
  w.next();
  w.next();
  ASSERT_EQ(w.currentId(), TfrmRuleWiz::PageName);
  EXPECT_FALSE(w.currentPage()->isComplete());
  QTest::keyClicks(w.edtName, "x");
  EXPECT_TRUE(w.currentPage()->isComplete());
  w.edtName->clear();
  EXPECT_FALSE(w.currentPage()->isComplete());
  // A 60-character name is cut to 49 characters by the box itself, so a stored name never exceeds
  // that length.
  w.edtName->setText(QString(60, 'n'));
  EXPECT_EQ(w.edtName->text().size(), 49);
  w.reject();
}

TEST(RuleDialogs, EachKindShowsItsOwnPanel) {
  app();
  TfrmRuleWiz w;
  w.show();
  TfrmRuleProp p;
  p.show();
  // Indexed by kind, so the kinds from KindContains to KindAll must count up from 0; the last
  // kind, all messages, shows no panel.
  const QStringList expected[] = {{"pnlContains"}, {"pnlLonger"}, {"pnlSize"}, {}};
  for (int kind = KindContains; kind <= KindAll; ++kind) {
    SCOPED_TRACE(kind);
    w.controls.cmbCondition->setCurrentIndex(kind);
    p.controls.cmbCondition->setCurrentIndex(kind);
    EXPECT_EQ(visiblePanels(w.controls, &w), expected[kind]);
    EXPECT_EQ(visiblePanels(p.controls, &p), expected[kind]);
    // The explanatory label appears only for the all-messages kind, and only the wizard's label is
    // checked.
    EXPECT_EQ(w.controls.lblAll->isVisibleTo(&w), kind == KindAll);
  }
}

// A stored row shown in the properties dialog and written back by OK
// without any change by the operator.
TEST(RuleProperties, ShowsAStoredRestrictionAndWritesItBack) {
  app();
  struct Case {
    const char* name;
    Restriction stored;
    int kind;
    const char* shown;  // the value box of the kind
    const char* answers;
    Restriction written;
  };
  // The size case shows how the value box scales: stored 250000 is shown as "250" and written back
  // as 250000.
  const Case cases[] = {
      {"contains",
       {"Boss", "C", "From", "boss@example.com", "Y", "N"},
       KindContains,
       "boss@example.com",
       "YES NO",
       {"Boss", "C", "From", "boss@example.com", "Y", "N"}},
      {"longer",
       {"Spam", "L", "Subject:", "80", "N", "Y"},
       KindLonger,
       "80",
       "NO YES",
       {"Spam", "L", "Subject:", "80", "N", "Y"}},
      {"size",
       {"Big", "G", "", "250000", "Y", "Y"},
       KindSize,
       "250",
       "YES YES",
       {"Big", "G", "", "250000", "Y", "Y"}},
      {"all keeps old values",
       {"All", "A", "x", "y", "Y", "Y"},
       KindAll,
       "",
       "YES YES",
       {"All", "A", "x", "y", "Y", "Y"}},
      {"lower-case answers read as NO",
       {"Low", "A", "", "", "y", "yes"},
       KindAll,
       "",
       "NO NO",
       {"Low", "A", "", "", "N", "N"}},
      {"unknown condition kept",
       {"Odd", "Q", "a", "b", "Y", "N"},
       KindNone,
       "",
       "YES NO",
       {"Odd", "Q", "a", "b", "Y", "N"}},
  };
  // A fresh dialog for each case keeps one case's choices from leaking into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmRuleProp p;
    // Loading happens before showing, so the panel visibility follows the loaded kind.
    p.load(c.stored);
    p.show();
    EXPECT_EQ(p.edtName->text().toStdString(), c.stored.rule);
    EXPECT_EQ(p.controls.kind(), c.kind);
    // Only the three kinds with a value box have a text to check; all messages and an unknown
    // condition pick none.
    const QLineEdit* box = c.kind == KindContains ? p.controls.edtValue
                           : c.kind == KindLonger ? p.controls.edtLength
                           : c.kind == KindSize   ? p.controls.edtSize
                                                  : nullptr;
    if (box) EXPECT_EQ(box->text().toStdString(), c.shown);
    EXPECT_EQ((p.controls.cmbAction1->currentText() + " " + p.controls.cmbAction2->currentText())
                  .toStdString(),
              c.answers);
    // Starts from the stored row, so values the dialog does not own, such as an unknown
    // condition's values, must come back unchanged.
    Restriction r = c.stored;
    p.apply(r);
    EXPECT_EQ(std::tie(r.rule, r.cond, r.condVal1, r.condVal2, r.act1, r.act2),
              std::tie(c.written.rule, c.written.cond, c.written.condVal1, c.written.condVal2,
                       c.written.act1, c.written.act2));
  }
}

TEST(RuleProperties, FieldBoxesStartWithTheirPromptsAndStoreAnyText) {
  app();
  TfrmRuleProp p;
  EXPECT_EQ(p.windowTitle(), "Restriction Properties");
  EXPECT_EQ(p.controls.cmbField->currentText(), "Select a Field");
  EXPECT_EQ(p.controls.cmbLengthField->currentText(), "Select a field:");
  EXPECT_EQ(p.controls.cmbLengthField->itemText(5), "(the entire header)");
  // With the kind set to contains but no field chosen, the combo's prompt text itself is stored as
  // the first condition value.
  Restriction r{"Any", "A", "", "", "Y", "Y"};
  p.load(r);
  p.controls.cmbCondition->setCurrentIndex(KindContains);
  p.apply(r);
  EXPECT_EQ(r.condVal1, "Select a Field");
  p.controls.cmbCondition->setCurrentIndex(KindLonger);
  // The length field combo is editable, so any typed header name is stored, as is a non-numeric
  // length.
  p.controls.cmbLengthField->setEditText("X-Mailer:");
  p.controls.edtLength->setText("lots");
  p.apply(r);
  EXPECT_EQ(std::tie(r.cond, r.condVal1, r.condVal2), std::make_tuple("L", "X-Mailer:", "lots"));
}

}  // namespace
}  // namespace cfgman::testing
