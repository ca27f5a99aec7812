// ZanitLib: the library the synthesizer host Harmex2 loads by name. This
// release only tells the user that it does not work with the host yet.
//
// Exports (the host's ordinals, kept for reference; ELF has none):
//   MainFormVisible 2, SetStyle 3, FileInUse 4, Sf2UpdateSF2 5,
//   Sf2PoolGetSF2 6, ReleaseSoundFont 7, Hide 8, Close 9, CanClose 10,
//   UseSoundFont 11, Show 12.
//
// Every export takes no parameters in the C calling convention, where the
// caller cleans up: a host may pass any arguments; none is read, none freed,
// and no result is set.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "ZanitVersion.h"

namespace {

const char kNotice[] = "Zanit version " ZANIT_VERSION " does not work with Harmex2. Wait for a new version of Harmex2!";

bool DisplayAvailable() {
  if (QApplication::instance()) return qobject_cast<QApplication*>(QApplication::instance()) != nullptr;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Shows the notice and returns when the user closed it.
void ShowNotice() {
  if (!DisplayAvailable()) {
    std::fprintf(stderr, "%s\n", kNotice);
    return;
  }
  if (QApplication::instance()) {
    QMessageBox::information(nullptr, QString(), QString::fromLatin1(kNotice));
    return;
  }
  // The host has no GUI object of its own: borrow one for the notice.
  static int argc = 1;
  static char name[] = "ZanitLib";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QMessageBox::information(nullptr, QString(), QString::fromLatin1(kNotice));
}

__attribute__((constructor)) void OnLoad() { ShowNotice(); }

}  // namespace

#define ZANIT_EXPORT extern "C" __attribute__((visibility("default")))

ZANIT_EXPORT void UseSoundFont() {}
ZANIT_EXPORT void ReleaseSoundFont() {}
ZANIT_EXPORT void Show() { ShowNotice(); }
ZANIT_EXPORT void Sf2PoolGetSF2() {}
ZANIT_EXPORT void Sf2UpdateSF2() {}
ZANIT_EXPORT void FileInUse() {}
ZANIT_EXPORT void CanClose() {}
ZANIT_EXPORT void Close() {}
ZANIT_EXPORT void Hide() {}
ZANIT_EXPORT void SetStyle() {
  try {
  } catch (...) {
  }
}
ZANIT_EXPORT void MainFormVisible() {}
