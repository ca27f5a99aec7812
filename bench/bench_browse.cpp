// The "Folders, Files" page on a favourite folder of 200 banks (links to
// TimGM6mb.sf2 and FluidR3_GM.sf2 in turn): the time to the first painted
// list, the time until every file's presets are known (summaries read by the
// bank scanner's worker), and the GUI thread's longest stall, measured by a
// 1 ms timer (goal: none over 50 ms). Runs offscreen; prints, asserts nothing.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "BankScanner.h"
#include "BrowseHost.h"
#include "ConfigStore.h"
#include "FileLists.h"
#include "FoldersPage.h"
#include "GuiPrompts.h"
#include "Sf2Model.h"

namespace {

namespace fs = std::filesystem;

// A host with nothing behind it: the page only lists.
class TBenchHost : public zanit::IBrowseHost {
 public:
  void BrowseStopPlayback() override {}
  void SetBrowsing() override {}
  zanit::TSf2Riff* BrowseDocument() const override { return doc_.get(); }
  void SetBrowseDocument(std::unique_ptr<zanit::TSf2Riff> d) override { doc_ = std::move(d); }
  void ShowBrowseFileInfo() override {}
  void ShowBrowsePreset(zanit::RPresetData*, const QString&, int, int, bool) override {}
  void CopyBrowsePreset(zanit::RPresetData*) override {}
  std::vector<std::string> TabFiles() const override { return std::vector<std::string>(4); }
  int ActiveTab() const override { return 0; }
  bool OpenInTab(int, const std::string&) override { return false; }
  bool Recording() const override { return false; }
  zanit::IGuiPrompts& BrowsePrompts() override { return prompts_; }
  QWidget* DialogParent() override { return nullptr; }

 private:
  std::unique_ptr<zanit::TSf2Riff> doc_;
  zanit::TDialogPrompts prompts_;
};

// Notes the first paint of the tree's viewport.
class TPaintWatch : public QObject {
 public:
  qint64 At = -1;
  QElapsedTimer* Clock = nullptr;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && At < 0) At = Clock->elapsed();
    return QObject::eventFilter(o, e);
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const char* banks[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
  for (const char* b : banks)
    if (!fs::exists(b)) {
      std::printf("bench_browse: %s missing, skipped\n", b);
      return 0;
    }
  const fs::path dir = fs::temp_directory_path() / ("zanit-bench-browse-" + std::to_string(::getpid()));
  fs::create_directories(dir / "banks");
  for (int i = 0; i < 200; ++i)
    fs::create_symlink(banks[i % 2], dir / "banks" / ("bank" + std::to_string(1000 + i) + ".sf2"));
  zanit::SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
  {
    zanit::ConfigStore cs;
    zanit::TFavouriteFolders::Shared(zanit::TFoldersPage::kSection).SetAll(cs, {(dir / "banks").string()});
  }

  TBenchHost host;
  QElapsedTimer clock;
  qint64 lastTick = 0, longest = 0;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (now - lastTick > 30 && getenv("BENCH_BROWSE_TRACE")) std::printf("stall %lld ms ending at %lld\n", (long long)(now - lastTick), (long long)now);
    longest = std::max(longest, now - lastTick);
    lastTick = now;
  });
  zanit::TBankScanner::Instance();  // made before the clock starts, as in the program
  {
    // Qt's one-time costs (fonts, style) belong to the program's start, not
    // to the page: the main window is up before the page is built.
    QStandardItemModel warm;
    warm.appendRow(new QStandardItem("x"));
    QTreeView tv;
    tv.setModel(&warm);
    tv.show();
    tv.grab();
  }
  QElapsedTimer build;
  clock.start();
  ticker.start();
  zanit::TFoldersPage page(host);
  TPaintWatch watch;
  watch.Clock = &clock;
  page.Tree()->viewport()->installEventFilter(&watch);
  page.resize(400, 700);
  build.start();
  page.show();  // builds the tree
  page.Tree()->expand(page.Model()->index(0, 0));
  const qint64 buildMs = build.elapsed();
  while (watch.At < 0 && clock.elapsed() < 60000) app.processEvents(QEventLoop::AllEvents, 5);
  QStandardItemModel* m = page.Model();
  const QModelIndex folder = m->index(0, 0);
  const int files = m->rowCount(folder);
  auto known = [&] {
    int n = 0;
    for (int i = 0; i < files; ++i) n += m->rowCount(m->index(i, 0, folder)) > 0;
    return n;
  };
  qint64 allAt = -1;
  while (clock.elapsed() < 300000) {
    app.processEvents(QEventLoop::AllEvents, 5);
    if (known() == files) {
      allAt = clock.elapsed();
      break;
    }
  }
  ticker.stop();
  std::printf("bench_browse: %d files listed; first painted list %lld ms; all presets known %lld ms (%d of %d files)\n",
              files, static_cast<long long>(watch.At), static_cast<long long>(allAt), known(), files);
  std::printf("bench_browse: building the page (200 files listed, 200 summaries asked for) %lld ms\n",
              static_cast<long long>(buildMs));
  std::printf("bench_browse: longest GUI thread stall %lld ms (goal: under 50 ms)\n", static_cast<long long>(longest));
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
