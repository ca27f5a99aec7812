// What zanit-cli refuses before it reads or writes anything: an output that
// is one of the command's inputs (under another name, through a hard link),
// empty, "-", a folder, a device, read-only, or of the wrong kind; and inputs
// that are no regular files. Every refusal has its message and exit status,
// and every file is left exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "CliRun.h"
#include "Sf2Builder.h"
#include "WavBuilder.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

// A small MIDI file: one note of a quarter second.
std::vector<uint8_t> SmallMidi() {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
          0, 0x90, 60, 100, 48, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
}

// Every file below `dir` with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    files[rel] = e.is_regular_file() ? ReadBytes(e.path()) : std::vector<uint8_t>{};
  }
  return files;
}

struct TRefusalFixture {
  TTempDir dir;
  TRefusalFixture() {
    WriteBytes(dir / "in.sf2", BuildSf2(SimpleBank()));
    fs::create_hard_link(dir / "in.sf2", dir / "link.sf2");
    fs::create_hard_link(dir / "in.sf2", dir / "link.snap");
    fs::create_directory(dir / "sub");
    TFixBank other = SimpleBank();
    other.Info["INAM"] = "Read Only";
    WriteBytes(dir / "ro.sf2", BuildSf2(other));
    fs::permissions(dir / "ro.sf2", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteBytes(dir / "other.snap", BuildSf2(other));  // named like a snapshot, but a bank
    TFixWav w;
    w.Data = Pcm16(SineWave(2000, 100));
    WriteBytes(dir / "a.wav", BuildWav(w));
    WriteBytes(dir / "b.wav", BuildWav(w));
    WriteBytes(dir / "take.sf2", BuildWav(w));  // a WAV file under an SF2 name
    WriteBytes(dir / "m.mid", SmallMidi());
    ::mkfifo((dir / "fifo").c_str(), 0600);
    ::mkfifo((dir / "fifo.wav").c_str(), 0600);
  }
};

// A valid change for edit, so that only its OUT is refused.
const std::string kEditSplit = " --instrument '#0' --split 1 --set 'Pan (%)=10'";

TEST(CliRefusals, OutputsThatWouldCostAFile) {
  TRefusalFixture f;
  const fs::path& d = f.dir.Path();
  const auto before = Snapshot(d);
  const std::string in = Q(d / "in.sf2");
  struct Case {
    std::string Args;
    int Status;
    std::string Message;
  } cases[] = {
      // The output is the input: another name, a hard link, a bare name that gets ".sf2".
      {"save " + in + " " + Q(d / "sub/../in.sf2"), 2, "is the same file as the input"},
      {"save " + in + " " + Q(d / "link.sf2"), 2, "is the same file as the input"},
      {"purge " + in + " " + Q(d / "in"), 2, "is the same file as the input"},
      {"check-links " + in + " " + Q(d / "link.sf2"), 2, "is the same file as the input"},
      {"snapshot " + in + " " + Q(d / "link.snap"), 2, "is the same file as the input"},
      {"render " + in + " --preset 0:0 --note 60 --out " + in, 2, "is the same file as the input"},
      {"render " + in + " --midi " + Q(d / "m.mid") + " --out " + Q(d / "m.mid"), 2, "is the same file as the input"},
      {"import-wav " + in + " " + Q(d / "take.sf2") + " " + Q(d / "a.wav") + " " + Q(d / "take.sf2"), 2,
       "is the same file as the input"},
      {"edit " + in + " " + Q(d / "link.sf2") + kEditSplit, 2, "is the same file as the input"},
      {"edit " + in + " ./in.sf2" + kEditSplit, 2, "is the same file as the input"},
      // No file named.
      {"save " + in + " ''", 2, "the output file name is empty"},
      {"make-demo ''", 2, "the output file name is empty"},
      {"render " + in + " --preset 0:0 --note 60 --out ''", 2, "the output file name is empty"},
      {"save " + in + " -", 2, "cannot write to standard output"},
      {"save " + in + " " + Q(d / "sub"), 2, "is a folder"},
      {"save " + in + " " + Q(d / "."), 2, "is a folder"},
      {"purge " + in + " " + Q(d / "sub") + "/", 2, "is a folder"},
      {"check-links " + in + " /dev/null", 2, "is not a regular file"},
      // Files the user would not want replaced.
      {"save " + in + " " + Q(d / "ro.sf2"), 2, "is read-only; --force replaces it"},
      {"edit " + in + " " + Q(d / "ro.sf2") + kEditSplit, 2, "is read-only; --force replaces it"},
      {"edit " + in + " " + Q(d / "sub") + kEditSplit, 2, "is a folder"},
      {"edit " + in + " " + Q(d / "x.wav") + kEditSplit, 2, "names a WAV file"},
      {"snapshot " + in + " " + Q(d / "other.snap"), 2, "exists and is not a snapshot"},
      {"snapshot " + in + " " + Q(d / "other.sf2"), 2, "a snapshot's name must end in .snap"},
      {"snapshot " + in + " " + in, 2, "a snapshot's name must end in .snap"},
      // import-wav with OUT forgotten: the first WAV file would become a bank.
      {"import-wav " + in + " " + Q(d / "a.wav") + " " + Q(d / "b.wav"), 2, "names a WAV file"},
      {"save " + in + " " + Q(d / "x.dls"), 2, "must end in .sf2"},
      // A WAV file written over a bank or snapshot.
      {"render " + in + " --preset 0:0 --note 60 --out " + Q(d / "ro.sf2") + " --force", 2,
       "names a sf2 file, not the WAV file to write"},
      {"sample " + in + " --sample '#0' --export-wav " + Q(d / "other.snap"), 2,
       "names a snap file, not the WAV file to write"},
      {"save " + in + " " + Q(d / "x.sf3") + " --quality 1.5", 2, "--quality needs a number from -0.1 to 1.0"},
      {"save " + in + " " + Q(d / "x.sf3") + " --quality", 2, "--quality needs a number from -0.1 to 1.0"},
      {"export-sfz " + in + " " + Q(d / "sfz") + " --preset 7:7", 2, "no preset 7:7 in"},
      {"export-sfz " + in + " " + Q(d / "sfz") + " --preset 7", 2, "--preset needs BANK:PRESET"},
      // A file that is no bank: the message says what it is.
      {"info " + Q(d / "a.wav"), 1, "The file holds a WAV sound"},
      // Inputs that are no regular files are refused at once, without waiting on them.
      {"info " + Q(d / "fifo"), 1, "not a regular file"},
      {"info /dev/zero", 1, "not a regular file"},
      {"save " + Q(d / "fifo") + " " + Q(d / "x.sf2"), 1, "not a regular file"},
      {"import-wav new " + Q(d / "x.sf2") + " " + Q(d / "fifo.wav"), 1, "not a regular file"},
      {"render " + in + " --midi " + Q(d / "fifo") + " --out " + Q(d / "x.wav"), 1, "not a regular file"},
      {"info " + Q(d / "sub"), 1, "Is a directory"},
      // A missing bank: one message, with the reason.
      {"save " + Q(d / "missing.sf2") + " " + Q(d / "x.sf2"), 1, "No such file or directory"},
  };
  for (const Case& c : cases) {
    // The FIFOs would block a reader that waited on them: a time limit turns
    // such a hang into a failure.
    const TCliRun r = RunCliFull(c.Args, "cd " + Q(d) + " && timeout 30");
    EXPECT_EQ(r.Status, c.Status) << c.Args << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << "\n" << r.Err;
    // One message a refusal, on one line (with the reason on the next).
    EXPECT_LE(std::count(r.Err.begin(), r.Err.end(), '\n'), 2) << c.Args << "\n" << r.Err;
    EXPECT_EQ(r.Out, "") << c.Args;
  }
  // Nothing written, nothing changed, nothing left behind.
  EXPECT_EQ(Snapshot(d), before);
}

// A held note is rendered as hold and tail, each rounded to frames: at a WAV
// file's limit the two roundings can make one frame more than the sum of the
// times gives, which the header's sizes cannot hold.
TEST(CliRefusals, RenderOneFrameOverTheWavLimitIsRefused) {
  TRefusalFixture f;
  const fs::path& d = f.dir.Path();
  constexpr uint64_t kMaxFrames = (0xFFFFFFFFull - 36) / 4;
  // Times whose frame counts end in exactly .5 at 44100 Hz, as printed, and
  // whose sum is the limit.
  auto halfFrame = [](uint64_t frames, std::string& text) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", (static_cast<double>(frames) + 0.5) / 44100);
    text = b;
    return std::strtod(b, nullptr) * 44100 == static_cast<double>(frames) + 0.5;
  };
  std::string hold, tail;
  uint64_t holdFrames = kMaxFrames / 2;
  while (!halfFrame(holdFrames, hold) || !halfFrame(kMaxFrames - 1 - holdFrames, tail)) ++holdFrames;
  // A file size limit keeps a render that was let through from filling the disk.
  const TCliRun r = RunCliFull("render " + Q(d / "in.sf2") + " --preset 0:0 --note 60 --hold " + hold + " --tail " +
                                   tail + " --out " + Q(d / "long.wav"),
                               "ulimit -f 1024 && timeout 60");
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_NE(r.Err.find("longer than a WAV file can hold"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(d / "long.wav"));
}

TEST(CliRefusals, ForceReplacesAReadOnlyFileAndKeepsItsMode) {
  TRefusalFixture f;
  const fs::path& d = f.dir.Path();
  const TCliRun r = RunCliFull("save " + Q(d / "in.sf2") + " " + Q(d / "ro.sf2") + " --force");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadBytes(d / "in.sf2"), BuildSf2(SimpleBank()));
  const TCliRun info = RunCliFull("info " + Q(d / "ro.sf2"));
  EXPECT_NE(info.Out.find("INAM  Test Bank"), std::string::npos) << info.Out;
  struct stat st {};
  ASSERT_EQ(::stat((d / "ro.sf2").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_EQ(RunCliFull("edit " + Q(d / "in.sf2") + " " + Q(d / "ro.sf2") + kEditSplit + " --force").Status, 0);
}

}  // namespace
}  // namespace zanit
