// The region editor working on a document: what its buttons store into the
// splits and samples.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "KeyRegionForm.h"
#include "ViewsFixture.h"

namespace zanit {
namespace {

using namespace zanit::test;

// A sample's root key beyond what "Original" can show (255: unpitched) is
// not a change the user made: storing the region leaves it as it is, and
// "Suggest a range" does not ask to save it.
TEST(KeyRegionForm, RootKeyOutsideTheFieldStaysUntouched) {
  TUserIOScope ui;
  TLiveBank bank({{40, 50}, {70, 80}});
  RSampleData* sd = bank.Doc->AllSamples[0].get();
  sd->OriginalKey = 255;
  TKeyRegionForm f;
  f.Fill(bank.Doc.get(), bank.Inst, ArrangeEntries(*bank.Inst));
  ASSERT_EQ(f.Entries(), 2);
  f.edTo->setFocus();
  f.edTo->setValue(55);
  f.Save();
  const RGenValue& kr = bank.Inst->SplitIGENs[static_cast<size_t>(f.CurrentSplit())].Gens[gKeyRange];
  EXPECT_EQ(kr.Hi(), 55);
  EXPECT_EQ(sd->OriginalKey, 255);
  EXPECT_TRUE(bank.Doc->UndoStates.empty());  // no sample state for an unchanged root key
  f.cbSingleKey->setChecked(true);
  f.SuggestRange();
  EXPECT_TRUE(ui.io.Of("ask").empty());
  EXPECT_EQ(sd->OriginalKey, 255);
  // A root key the user picks is still stored.
  f.edOriginal->setValue(64);
  f.Save();
  EXPECT_EQ(sd->OriginalKey, 64);
}

}  // namespace
}  // namespace zanit
