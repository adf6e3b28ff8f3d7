// The restriction list of the account properties dialog on a fixture
// store: restrictions added through the wizard, changed through the
// properties dialog by record number, removed after the question, and the
// warning of an account left without any; rows read back by dbfread.
#include <QTest>
#include <filesystem>

#include "../support/properties_fixture.h"
#include "platform/system/error.h"
#include "store/schema.h"

namespace cfgman::testing {
namespace {

using Rows = std::vector<std::string>;

class RulesPageTest : public PropertiesFixture {
 protected:
  // Runs the properties dialog of the selected account with `body`, closed
  // with Cancel (which never undoes a restriction change).
  void inDialog(std::function<void(TfrmModify&)> body) {
    modify = [body](TfrmModify& d) {
      body(d);
      return QDialog::Rejected;
    };
    frm->mnuPropertiesClick();
  }
  void wizard(std::function<void(TfrmRuleWiz&)> fill, int result = QDialog::Accepted) {
    wizards.push_back([fill, result](TfrmRuleWiz& w) {
      fill(w);
      return result;
    });
  }
};

TEST_F(RulesPageTest, TheWizardAddsOneRowPerRestriction) {
  addRule("N1", "Control Restriction", "A", "", "", "Y", "Y");
  start();
  const QString longName = "Messages from the accounts department of the firm";  // 49 characters
  struct Case {
    const char* name;
    std::function<void(RestrictionControls&)> choose;
    const char* row;
  };
  const Case cases[] = {
      {"Boss",
       [](RestrictionControls& c) {
         c.cmbField->setCurrentText("Subject");
         c.edtValue->setText("urgent");
       },
       "Boss|C|Subject|urgent|Y|Y"},
      {"Too long", [](RestrictionControls& c) { c.cmbCondition->setCurrentIndex(KindLonger); },
       "Too long|L|Select a field:|100|Y|Y"},
      {"Big",
       [](RestrictionControls& c) {
         c.cmbCondition->setCurrentIndex(KindSize);
         c.edtSize->setText("250");
       },
       "Big|G||250000|Y|Y"},
      {"Keep all",
       [](RestrictionControls& c) {
         c.cmbCondition->setCurrentIndex(KindAll);
         c.cmbAction1->setCurrentText("NO");
       },
       "Keep all|A|||N|Y"},
      {"Messages from the accounts department of the firm",
       [](RestrictionControls& c) {
         c.cmbCondition->setCurrentIndex(KindSize);
         c.edtSize->setText("ten");
         c.cmbAction2->setCurrentText("NO");
       },
       "Messages from the accounts department of the firm|G||ten000|Y|N"},
  };
  for (const Case& c : cases)
    wizard([&c](TfrmRuleWiz& w) {
      c.choose(w.controls);
      w.edtName->setText(c.name);
    });
  wizard([](TfrmRuleWiz& w) { w.edtName->setText("Cancelled"); }, QDialog::Rejected);
  inDialog([&](TfrmModify& d) {
    for (size_t i = 0; i < std::size(cases) + 1; ++i) d.btnAddClick();
    EXPECT_EQ(listed(d.TSrules->lstVRules), (QStringList{"Control Restriction", "Boss", "Too long",
                                                         "Big", "Keep all", longName}));
  });
  Rows expected = {"Control Restriction|A|||Y|Y"};
  for (const Case& c : cases) expected.push_back(c.row);
  EXPECT_EQ(rules(), expected);
  EXPECT_EQ(rules("UNIQUE_ID,LINK_ID")[5], "20260304130506Messag|N1");
  EXPECT_EQ(rules("UNIQUE_ID,LINK_ID")[1], "20260304130506Boss|N1");
}

TEST_F(RulesPageTest, PropertiesChangeTheSelectedRowByItsRecordNumber) {
  addRule("N1", "Dup", "C", "From", "first", "Y", "Y");
  addRule("N1", "Dup", "C", "From", "second", "Y", "y");
  start();
  properties.push_back([](TfrmRuleProp& p) {
    EXPECT_EQ(p.controls.edtValue->text(), "second");
    EXPECT_EQ(p.controls.cmbAction2->currentText(), "NO");
    p.edtName->setText("Everything");
    p.controls.cmbCondition->setCurrentIndex(KindAll);
    return QDialog::Accepted;
  });
  properties.push_back([](TfrmRuleProp& p) {
    p.edtName->setText("Not stored");
    return QDialog::Rejected;
  });
  inDialog([&](TfrmModify& d) {
    EXPECT_EQ(listed(d.TSrules->lstVRules), (QStringList{"Dup", "Dup"}));
    select(d.TSrules->lstVRules, 1);
    d.btnPropertiesClick();
    EXPECT_EQ(listed(d.TSrules->lstVRules), (QStringList{"Dup", "Everything"}));
    select(d.TSrules->lstVRules, 0);
    Q_EMIT d.TSrules->lstVRules->itemDoubleClicked(d.TSrules->lstVRules->topLevelItem(0), 0);
  });
  EXPECT_TRUE(properties.empty());
  // "All messages" keeps the values the row held; the lower-case answer was
  // shown as NO and is stored so.
  EXPECT_EQ(rules(), (Rows{"Dup|C|From|first|Y|Y", "Everything|A|From|second|Y|N"}));
}

TEST_F(RulesPageTest, RemovingAsksAndTheLastRemovalShowsTheWarning) {
  addRule("N1", "One", "A", "", "", "Y", "Y");
  addRule("N1", "Two", "A", "", "", "Y", "Y");
  start();
  inDialog([&](TfrmModify& d) {
    TRulesPage& page = *d.TSrules;
    EXPECT_FALSE(page.btnRemove->isEnabled());
    EXPECT_FALSE(page.btnProperties->isEnabled());
    EXPECT_FALSE(page.mnuRemove->isEnabled());
    EXPECT_FALSE(page.mnuProperties->isVisible());
    page.btnRemoveClick();  // nothing selected: no question
    EXPECT_TRUE(dialogs.asked.isEmpty());

    select(page.lstVRules, 0);
    EXPECT_TRUE(page.btnRemove->isEnabled());
    EXPECT_TRUE(page.btnProperties->isEnabled());
    EXPECT_TRUE(page.mnuRemove->isEnabled());
    dialogs.answers = {false, true};
    page.mnuRemove->trigger();  // No
    EXPECT_EQ(listed(page.lstVRules), (QStringList{"One", "Two"}));
    page.btnRemoveClick();  // Yes
    EXPECT_EQ(listed(page.lstVRules), QStringList{"Two"});
    EXPECT_FALSE(page.btnRemove->isEnabled());
    EXPECT_FALSE(page.lblWarning->isVisibleTo(&d));
    EXPECT_TRUE(hooks.events.empty());

    d.pageControl->setCurrentWidget(d.TSagents);
    select(page.lstVRules, 0);
    dialogs.answers = {true};
    QTest::mouseClick(page.btnRemove, Qt::LeftButton);
    EXPECT_TRUE(page.lstVRules->topLevelItemCount() == 0);
    EXPECT_TRUE(page.lblWarning->isVisibleTo(&d));
    EXPECT_EQ(d.pageControl->currentWidget(), d.TSrules);
    EXPECT_EQ(hooks.events, std::vector<std::string>{"beep"});
  });
  EXPECT_EQ(dialogs.asked,
            QStringList(3, "Delete Confirmation|Are you sure you want to delete this rule?"));
  EXPECT_EQ(rules(), Rows{});
}

TEST_F(RulesPageTest, AnAccountWithoutRestrictionsOpensOnTheWarning) {
  addRule("N2", "Someone else's", "A", "", "", "Y", "Y");
  start();
  inDialog([&](TfrmModify& d) {
    EXPECT_EQ(d.pageControl->currentWidget(), d.TSrules);
    EXPECT_TRUE(d.TSrules->lblWarning->isVisibleTo(&d));
    EXPECT_EQ(d.TSrules->lblWarning->text(),
              "WARNING: There are no rules present. This account will not do anything until there "
              "is at least one "
              "rule.");
    EXPECT_EQ(hooks.events, std::vector<std::string>{"beep"});
  });
}

// A store made before restriction names had their full width still opens;
// a longer name is cut to its column there.
TEST_F(RulesPageTest, AnOlderNarrowerRuleColumnStillTakesRestrictions) {
  xbase::TableDef narrow = store::tableDef(store::Table::Rules);
  for (xbase::FieldDef& f : narrow.fields)
    if (f.name == "RULE") f.length = 40;
  for (const char* file : {"rules.dbf", "rules.cdx"}) std::filesystem::remove(store.db + file);
  xbase::Cursor::create(store.db, narrow).reset();
  start();
  wizard([](TfrmRuleWiz& w) {
    w.edtName->setText("Messages from the accounts department of the firm");
  });
  inDialog([](TfrmModify& d) { d.btnAddClick(); });
  EXPECT_EQ(rules("RULE"), Rows{"Messages from the accounts department of"});
}

// A restriction table that lacks a column the add writes (a damaged
// store): the add fails as a whole and reports it, and the row it began is
// not written later by the list moving over the table.
TEST_F(RulesPageTest, AFailedAddLeavesNoHalfWrittenRow) {
  xbase::TableDef damaged = store::tableDef(store::Table::Rules);
  std::erase_if(damaged.fields, [](const xbase::FieldDef& f) { return f.name == "UNIQUE_ID"; });
  std::erase_if(damaged.tags, [](const xbase::TagDef& t) { return t.name == "UNIQUE_ID"; });
  for (const char* file : {"rules.dbf", "rules.cdx"}) std::filesystem::remove(store.db + file);
  xbase::Cursor::create(store.db, damaged).reset();
  start();
  wizard([](TfrmRuleWiz& w) { w.edtName->setText("Boss"); });
  inDialog([](TfrmModify& d) {
    EXPECT_THROW(d.btnAddClick(), sys::Error);
    d.RefreshRules();
    EXPECT_EQ(d.TSrules->lstVRules->topLevelItemCount(), 0);
  });
  EXPECT_EQ(rules("LINK_ID,RULE"), Rows{});
}

}  // namespace
}  // namespace cfgman::testing
