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
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZanitVersion.h"

namespace {

const char kNotice[] = "Zanit version " ZANIT_VERSION " does not work with Harmex2. Wait for a new version of Harmex2!";

// True when something accepts a connection on the Unix socket `path`
// (a leading '@' names an abstract socket).
bool SocketAnswers(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.data(), path.size());
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  if (path[0] == '@') a.sun_path[0] = 0;
  else ++len;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0;
  ::close(fd);
  return ok;
}

// True when an X server answers on `display`. Xlib is loaded only for this
// test (the host may have no X at all); without it, a local display's
// socket is tried.
bool XServerAnswers(const char* display) {
  if (void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {
    using TOpen = void* (*)(const char*);
    using TClose = int (*)(void*);
    auto open = reinterpret_cast<TOpen>(::dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<TClose>(::dlsym(x11, "XCloseDisplay"));
    // libX11 stays loaded: it may have registered handlers of its own.
    if (open && close) {
      void* d = open(display);
      if (d) close(d);
      return d != nullptr;
    }
  }
  const char* colon = std::strrchr(display, ':');
  if (!colon || colon != display) return false;  // a remote display needs Xlib
  const std::string n(colon + 1, std::strcspn(colon + 1, "."));
  return SocketAnswers("@/tmp/.X11-unix/X" + n) || SocketAnswers("/tmp/.X11-unix/X" + n);
}

bool WaylandAnswers(const char* name) {
  std::string path = name;
  if (path.empty()) return false;
  if (path[0] != '/') {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir) return false;
    path = std::string(dir) + "/" + path;
  }
  return SocketAnswers(path);
}

// Whether a window can be shown. Tested before any application object is
// made: Qt aborts the whole process when its display does not answer, and
// this library must never take its host down.
bool DisplayAvailable() {
  if (QApplication::instance()) return qobject_cast<QApplication*>(QApplication::instance()) != nullptr;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const std::string p = platform ? platform : "";
  if (p.rfind("wayland", 0) == 0) return w && WaylandAnswers(w);
  // Nobody would see a notice there, and nobody could close it.
  if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0) return false;
  if (!p.empty() && p.rfind("xcb", 0) != 0) return true;  // vnc, eglfs ...: the user's choice
  if (x && *x) return XServerAnswers(x);
  return p.empty() && w && *w && WaylandAnswers(w);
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
