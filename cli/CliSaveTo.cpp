/*
 * Saves an edited bank through SaveSf2File and turns the outcome into console messages and a
 * result code. The facts reported after a success, how many presets had a pending attenuation and
 * whether OUT already existed, are collected before the save. A command passes the returned code
 * through SaveExitStatus to get its exit status.
 */
#include "CliSaveTo.h"

#include <cstdio>
#include <filesystem>

#include "Sf2Writer.h"

namespace zanit::cli {

namespace {

const char* ResultText(int r) {
  switch (r) {
    case srCancelled: return "cancelled";
    case srNoLayout: return "the samples do not fit into an SF2 file";
    case srPresetTables: return "the preset tables do not fit into an SF2 file";
    case srInstTables: return "the instrument tables do not fit into an SF2 file";
    case srException: return "writing failed";
    case srNotMoved: return "the written file could not be put in place";
    case srSnapshotFailed: return "the snapshot could not be written";
    default: return "not written";
  }
}

// Each comparison adds 0 or 1. A preset without layers is not counted, even when its PresetVolume
// is not zero.
int PendingAttenuations(const TSf2Riff& doc) {
  int n = 0;
  for (const auto& p : doc.AllPresets) n += p->numLayers() > 0 && p->PresetVolume != 0;
  return n;
}

}  // namespace

// A positive code is passed on unchanged; any other code that is not srOk becomes 1, so a failed
// save cannot end with status 0.
int SaveExitStatus(int result) { return result == srOk ? 0 : result > 0 ? result : 1; }

int SaveDocumentTo(TSf2Riff& doc, const std::string& out, const char* command, const TSaveOptions& options) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(out, ec);
  const int pending = PendingAttenuations(doc);
  ResetBackupQuestion();
  // A copy, so that the name after the save can be compared with the requested one and a
  // difference reported.
  std::string name = out;
  bool snapshot = false;
  TSaveHooks hooks;
  hooks.ReplaceReadOnly = options.Force;
  hooks.Sf3Quality = options.Quality;
  hooks.RefuseUnreadable = options.RefuseUnreadable;
  // A bank converted from another format can only be written under a new name.
  const int r = SaveSf2File(doc, name, doc.FileType != 1, true, false, options.Backup, snapshot, {}, &hooks);
  if (r != srOk) {
    std::fprintf(stderr, "zanit-cli %s: %s was not written (result code %d: %s)\n", command, out.c_str(), r,
                 ResultText(r));
    return r;
  }
  if (pending > 0)
    std::printf("pending attenuation applied to %d preset%s\n", pending, pending == 1 ? "" : "s");
  // Without an earlier OUT there was nothing to back up, so the option alone does not print this
  // line.
  if (options.Backup && existed) std::printf("backup written to %s\n", BackupName(out).c_str());
  if (name != out) std::printf("written to %s\n", name.c_str());
  return srOk;
}

}  // namespace zanit::cli
