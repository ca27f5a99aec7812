/*
 * Puts a fuzzer's bytes on disk so the document code can open them as an ordinary file. Dir builds
 * the folder on its first call and at the same time installs the silent user interface and
 * registers the folder's removal at exit, so a target needs no set-up. OpenAndLoad does none of
 * this itself, so WriteInput has to run before it.
 */
#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "UserIO.h"

namespace zanit::fuzz {

namespace {

class TSilentUserIO final : public IUserIO {
 public:
  void Error(const std::string&) override {}
  void Warning(const std::string&) override {}
  void Information(const std::string&) override {}
  TAnswer Ask(const std::string&, unsigned buttons) override {
    return (buttons & btnYes) ? TAnswer::Yes : (buttons & btnOk) ? TAnswer::Ok : TAnswer::Cancel;
  }
  TAnswer AskRisky(const std::string& text, unsigned buttons) override { return Ask(text, buttons); }
  void ProgressStart(const std::string&, const std::string&, int) override {}
  bool ProgressStep(int, const std::string&) override { return false; }
  void ProgressEnd() override {}
};

TSilentUserIO gSilent;
// Empty until Dir makes the folder. A plain array has no destructor, so RemoveDir can still read
// it at exit.
char gDir[PATH_MAX];

void RemoveDir() {
  std::error_code ec;
  std::filesystem::remove_all(gDir, ec);
}

const char* Dir() {
  if (!gDir[0]) {
    SetUserIO(&gSilent);
    const std::string t = (std::filesystem::temp_directory_path() / "zanit-fuzz-XXXXXX").string();
    // Room is kept for the terminating null; mkdtemp then replaces the X's inside gDir itself.
    if (t.size() >= sizeof gDir) std::abort();
    std::memcpy(gDir, t.c_str(), t.size() + 1);
    if (!mkdtemp(gDir)) std::abort();
    std::atexit(RemoveDir);
  }
  return gDir;
}

}  // namespace

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = std::string(Dir()) + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  // write may take fewer bytes than asked, so the loop goes on from `done`.
  for (size_t done = 0; done < size;) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) std::abort();
    done += static_cast<size_t>(w);
  }
  ::close(fd);
  return path;
}

void RemoveInput(const std::string& name) { ::unlink((std::string(Dir()) + "/" + name).c_str()); }

void LoadEverySample(TSf2Riff& doc) {
  for (auto& s : doc.AllSamples) doc.GetWaveShared(s.get());
}

void OpenAndLoad(const std::string& path) {
  TSf2Riff doc(path, false);
  if (doc.FileType != 255) LoadEverySample(doc);
}

}  // namespace zanit::fuzz
