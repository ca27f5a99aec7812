/*
 * Decides whether a command may write to the output name it was given. CheckTarget works from the
 * text of the name to the file behind it: empty and folder-like names first, then the extension
 * rules, which may add ".sf2", then the checks that need an existing file. Each refusal prints one
 * line and ends the check with status 2. InputFileFor also serves the comparison with the inputs,
 * so an input named without its extension is recognised too.
 */
#include "CliTarget.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "SafeFile.h"
#include "Snapshot.h"

namespace zanit::cli {

namespace {

namespace fs = std::filesystem;

// Returns the exit status so that a check can print and leave in one statement; being nonzero, it
// also stops callers that test the result.
int Refuse(const char* command, const std::string& why) {
  std::fprintf(stderr, "zanit-cli %s: %s\n", command, why.c_str());
  return 2;
}

// The extension keeps its dot. A name that is only a dot and a word, such as ".sf2", has no
// extension by the rules of std::filesystem and so counts as a bare name. The cast to unsigned
// char is needed because tolower is undefined for negative char values.
std::string LowerExt(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// stat follows symbolic links, and hard links share an inode, so a different name for the same
// file still matches. A path that cannot be examined matches nothing.
bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string InputFileFor(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing and is returned as given. With no file "piano", the result is "piano.sf2"; a missing
  // "piano.sf3" stays as it is.
  if (path.empty() || fs::exists(fs::symlink_status(path, ec)) || !LowerExt(path).empty()) return path;
  return path + ".sf2";
}

// Changes `out` on the way, so after a refusal it may already carry the added ".sf2"; use it only
// when the result is 0.
int CheckTarget(const char* command, std::string& out, TTargetKind kind, const std::vector<std::string>& inputs,
                bool force) {
  if (out.empty()) return Refuse(command, "the output file name is empty");
  if (out == "-") return Refuse(command, "cannot write to standard output (\"-\"); name an output file");
  // The last component also catches names such as "banks/..", which do not end in a slash.
  const std::string last = fs::path(out).filename().string();
  if (out.back() == '/' || last == "." || last == "..") return Refuse(command, out + " is a folder; name an output file");
  // A bare name gets ".sf2" below; a folder or device of that bare name is
  // refused first, whatever the extension rules would make of it.
  auto kindOfFile = [&](const std::string& path) -> int {
    struct stat st {};
    // A name that does not exist yet is the normal case for an output file, so a failing stat is
    // no refusal.
    if (::stat(path.c_str(), &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return Refuse(command, path + " is a folder; name an output file");
    if (!S_ISREG(st.st_mode)) return Refuse(command, path + " is not a regular file; it is not replaced");
    return 0;
  };
  if (const int rc = kindOfFile(out)) return rc;
  const std::string ext = LowerExt(out);
  switch (kind) {
    case TTargetKind::Sf2:
      if (ext == ".wav") return Refuse(command, out + " names a WAV file, not the SF2 file to write");
      if (ext.empty()) out += ".sf2";
      else if (ext != ".sf2" && ext != ".sf3")
        return Refuse(command, out + ": the name of the SF2 file to write must end in .sf2 (or .sf3, compressed)");
      break;
    case TTargetKind::Snapshot:
      if (ext != ".snap") return Refuse(command, out + ": a snapshot's name must end in .snap");
      break;
    case TTargetKind::Text:
      // The dot is skipped in the message, so ".sf2" reads as "sf2 file".
      for (const char* e : {".sf2", ".sf3", ".dls", ".snap", ".wav"})
        if (ext == e) return Refuse(command, out + " names a " + (ext.c_str() + 1) + " file, not the text file to write");
      break;
    case TTargetKind::Wav:
      break;
  }
  // Repeated because the switch may have added ".sf2", and the new name can belong to a folder or
  // device that the first call did not see.
  if (const int rc = kindOfFile(out)) return rc;
  struct stat st {};
  // The checks inside need a file to compare or protect, so a new name skips them.
  if (::stat(out.c_str(), &st) == 0) {
    // Each input is tried as typed and as the reader would open it: for the input "piano" that can
    // be "piano.sf2".
    for (const std::string& in : inputs)
      if (SameFile(st, in) || SameFile(st, InputFileFor(in)))
        return Refuse(command, out + " is the same file as the input " + in + "; it is not replaced");
    if (kind == TTargetKind::Snapshot && GetSnapshotSF2Name(out).empty())
      return Refuse(command, out + " exists and is not a snapshot; it is not replaced");
    if (!force && IsReadOnlyFile(out)) return Refuse(command, out + " is read-only; --force replaces it");
  }
  // A slip of a bank's name must not put a WAV file in its place.
  if (kind == TTargetKind::Wav)
    for (const char* e : {".sf2", ".sf3", ".dls", ".snap"})
      if (ext == e) return Refuse(command, out + " names a " + (ext.c_str() + 1) + " file, not the WAV file to write");
  out = fs::absolute(out).string();
  return 0;
}

}  // namespace zanit::cli
