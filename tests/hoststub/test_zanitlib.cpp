// The host stub library: exactly eleven exports, a notice at load time
// (stderr when there is no display), and exports that do nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#ifndef ZANITLIB_PATH
#error ZANITLIB_PATH must name the built library
#endif

namespace {

const char kNotice[] = "Zanit version 0.994 does not work with Harmex2. Wait for a new version of Harmex2!";
const std::set<std::string> kExports = {"UseSoundFont", "ReleaseSoundFont", "Show",     "Sf2PoolGetSF2",
                                        "Sf2UpdateSF2", "FileInUse",        "CanClose", "Close",
                                        "Hide",         "SetStyle",         "MainFormVisible"};

// Runs `fn` with stderr sent to a file and returns what was written.
template <class F>
std::string CaptureStderr(F fn) {
  char path[] = "/tmp/zanitlib-stderr-XXXXXX";
  int fd = mkstemp(path);
  std::fflush(stderr);
  int saved = dup(2);
  dup2(fd, 2);
  fn();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  unlink(path);
  return ss.str();
}

TEST(ZanitLib, ExportsExactlyTheElevenNames) {
  FILE* p = popen("nm -D --defined-only " ZANITLIB_PATH, "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream is(line);
    std::string addr, type, name;
    is >> addr >> type >> name;
    if (name.empty()) continue;
    // Version nodes and the like are not functions the host could call.
    if (type == "A") continue;
    names.insert(name);
  }
  pclose(p);
  EXPECT_EQ(names, kExports);
}

TEST(ZanitLib, LoadShowsTheNoticeOnStderrWithoutADisplay) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  void* lib = nullptr;
  std::string out = CaptureStderr([&] { lib = dlopen(ZANITLIB_PATH, RTLD_NOW | RTLD_LOCAL); });
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_EQ(out, std::string(kNotice) + "\n");

  // Every export but Show does nothing, in any order, any number of times.
  out = CaptureStderr([&] {
    for (int round = 0; round < 3; ++round)
      for (auto it = kExports.rbegin(); it != kExports.rend(); ++it) {
        if (*it == "Show") continue;
        auto fn = reinterpret_cast<void (*)(int, void*)>(dlsym(lib, it->c_str()));
        ASSERT_NE(fn, nullptr) << *it;
        fn(round, nullptr);  // arguments a host might pass are ignored
      }
  });
  EXPECT_EQ(out, "");
  auto show = reinterpret_cast<void (*)()>(dlsym(lib, "Show"));
  ASSERT_NE(show, nullptr);
  out = CaptureStderr([&] { show(); });
  EXPECT_EQ(out, std::string(kNotice) + "\n");
  EXPECT_EQ(dlclose(lib), 0);
}

// A host process with DISPLAY naming an X server that does not answer:
// the load completes, the notice goes to stderr, and the host exits
// normally (Qt would abort the process if asked to connect).
TEST(ZanitLib, HostWithADeadDisplayRunsToTheEnd) {
  if (access("/tmp/.X11-unix/X97", F_OK) == 0) GTEST_SKIP() << "display :97 exists here";
  char path[] = "/tmp/zanitlib-host-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const char* platform : {"", "QT_QPA_PLATFORM=xcb ", "QT_QPA_PLATFORM=offscreen "}) {
    const std::string cmd = std::string("env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97 ") + platform +
                            ZANITLIB_HOST " " ZANITLIB_PATH " 2>" + path;
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st)) << platform << "killed by signal " << (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
    EXPECT_EQ(WEXITSTATUS(st), 0) << platform;
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    // Once at load, once for Show.
    EXPECT_EQ(ss.str(), std::string(kNotice) + "\n" + kNotice + "\n") << platform;
  }
  unlink(path);
}

}  // namespace
