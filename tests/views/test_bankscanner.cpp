// Banks read on the worker: summaries arrive on the GUI thread, the cache
// follows the file's size and time, broken files report why.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>

#include "BankScanner.h"
#include "Sf2Builder.h"
#include "Sf2Model.h"

namespace zanit {
namespace {

namespace fs = std::filesystem;

// Builds three preset entries of which two are distinct: the one from SimpleBank, then "alpha" as
// number 3 twice, so a summary that drops duplicates lists 2.
test::TFixBank TwoPresets() {
  test::TFixBank b = test::SimpleBank();
  b.Presets.push_back(b.Presets.front());
  b.Presets.back().Name = "alpha";
  b.Presets.back().Preset = 3;
  b.Presets.push_back(b.Presets.back());  // the same bank, number and name: listed once
  return b;
}

TEST(BankScanner, SummariesCacheAndErrors) {
  test::TTempDir t;
  const fs::path good = t / "good.sf2", broken = t / "broken.sf2";
  test::WriteBytes(good, test::BuildSf2(TwoPresets()));
  // Nine bytes in all: the RIFF tag, a little-endian size of 1 and a lone 's', so the data ends
  // inside the form type.
  test::WriteBytes(broken, {'R', 'I', 'F', 'F', 1, 0, 0, 0, 's'});

  TBankScanner scanner(4);
  // The spy is connected before the first request so that no announcement can be missed.
  QSignalSpy ready(&scanner, &TBankScanner::Ready);
  scanner.Request(good.string());
  scanner.Request(broken.string());
  scanner.Request((t / "missing.sf2").string());
  ASSERT_TRUE(scanner.WaitIdle(10000));
  // One signal per request, so the broken and the missing file are announced as well as the good
  // one.
  EXPECT_EQ(ready.count(), 3);

  auto s = scanner.Cached(good.string());
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Ok) << s->Error;
  ASSERT_EQ(s->Presets.size(), 2u);
  EXPECT_EQ(s->Presets[0].Text, "000:000 = " + test::SimpleBank().Presets.front().Name);
  EXPECT_EQ(s->Presets[1].Text, "000:003 = alpha");
  EXPECT_EQ(s->Presets[1].Preset, 3);

  auto b = scanner.Cached(broken.string());
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->Ok);
  EXPECT_FALSE(b->Error.empty());

  // A cached summary is announced again without reading; a changed file is
  // read anew.
  scanner.Request(good.string());
  ASSERT_TRUE(scanner.WaitIdle(10000));
  EXPECT_EQ(ready.count(), 4);
  test::WriteBytes(good, test::BuildSf2(test::SimpleBank()));
  // Two rewrites in quick succession can get the same time stamp on a coarse file clock; moving it
  // on by two seconds guarantees a different time.
  fs::last_write_time(good, fs::last_write_time(good) + std::chrono::seconds(2));
  EXPECT_FALSE(scanner.Cached(good.string()));
  scanner.Request(good.string(), true);
  ASSERT_TRUE(scanner.WaitIdle(10000));
  ASSERT_TRUE(scanner.Cached(good.string()));
  EXPECT_EQ(scanner.Cached(good.string())->Presets.size(), 1u);

  // Whole documents are opened on the worker too.
  std::unique_ptr<TSf2Riff> doc;
  // The success callback must replace this text with an empty one, which tells a clean open from a
  // callback that never ran.
  std::string error = "not called";
  scanner.OpenDocument(good.string(), [&](std::unique_ptr<TSf2Riff> d, const std::string& e) {
    doc = std::move(d);
    error = e;
  });
  scanner.OpenDocument(broken.string(), [&](std::unique_ptr<TSf2Riff> d, const std::string& e) {
    EXPECT_FALSE(d);
    EXPECT_FALSE(e.empty());
  });
  // The first callback writes to locals by reference, so the wait has to finish before they are
  // read or go out of scope.
  ASSERT_TRUE(scanner.WaitIdle(10000));
  ASSERT_TRUE(doc);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(doc->AllPresets.size(), 1u);
}

TEST(BankScanner, RealBanksAndCancel) {
  const std::string tim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!fs::exists(tim)) GTEST_SKIP() << "timgm6mb-soundfont not installed";
  TBankScanner scanner;
  for (int i = 0; i < 50; ++i) scanner.Request(tim);
  scanner.CancelPending();
  ASSERT_TRUE(scanner.WaitIdle(20000));
  // The cancel may have dropped all fifty requests, so the file is asked for again before its
  // summary is expected.
  scanner.Request(tim);
  ASSERT_TRUE(scanner.WaitIdle(20000));
  auto s = scanner.Cached(tim);
  ASSERT_TRUE(s && s->Ok);
  EXPECT_GT(s->Presets.size(), 100u);
  EXPECT_GT(s->Samples, 0);
}

}  // namespace
}  // namespace zanit
