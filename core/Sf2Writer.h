#pragma once
// Writing a document as an SF2 file.
#include <functional>
#include <string>
#include <vector>

#include "SafeFile.h"
#include "Sf2Model.h"
#include "VorbisCodec.h"

namespace zanit {

// Results of SaveSf2File.
enum TSaveResult : int {
  srCancelled = -1,      // the user cancelled (file dialog, attenuation question)
  srOk = 0,
  srNotWritten = 1,      // reason already shown or chosen by the user
  srNoLayout = 2,        // the samples could not be laid out
  srSamplesAborted = 3,  // aborted while writing the sample data
  srAfterSamples = 4,    // aborted after the sample data
  srPresetTables = 5,    // the preset tables could not be built
  srAfterPhdr = 6, srAfterPbag = 7, srAfterPmod = 8, srAfterPgen = 9,
  srInstTables = 10,     // the instrument tables could not be built
  srAfterInst = 11, srAfterIbag = 12, srAfterImod = 13, srAfterIgen = 14, srAfterShdr = 15,
  srException = 16,      // writing failed
  srNotMoved = 17,       // the finished file could not be put in place
  srSnapshotFailed = 19, // a snapshot name was chosen and the snapshot was not written
};

// Where the caller wants question boxes placed (the GUI's business).
struct TScreenPoint {
  int X = 0, Y = 0;
};

// What the caller adds to a save.
struct TSaveHooks {
  // Lets the user choose the target of a save-as. `name` holds the proposal
  // on entry and the choice on return; false = cancelled. Without it the
  // proposed name is written.
  std::function<bool(std::string& name)> ChooseTarget;
  // Sees every write to the temporary file; see TSafeFile::WriteHook.
  TSafeFile::TWriteHook WriteHook;
  // A read-only target is replaced without the question (the caller has
  // decided already, e.g. zanit-cli --force).
  bool ReplaceReadOnly = false;
  // The Vorbis quality of samples encoded for a compressed (".sf3") target,
  // from -0.1 to 1.0.
  float Sf3Quality = kDefaultVorbisQuality;
  // A sample whose data cannot be read fails the save (nothing written)
  // instead of being written as silence.
  bool RefuseUnreadable = false;
};

// The question asked before a read-only target is replaced (Yes, No).
std::string ReadOnlyQuestion(const std::string& path);

// The question asked, once the file is written aside, when some samples'
// data could not be read: replace the target with silence in their place
// (Yes) or leave it as it is (No).
std::string UnreadableQuestion(const std::vector<std::string>& samples);

// Writes `Sf2` as an SF2 file, or as a compressed one (Ogg Vorbis samples)
// when the target's extension is ".sf3". `FileName` empty means the
// document's own name; on return it holds the name written. Returns a
// TSaveResult.
int SaveSf2File(TSf2Riff& Sf2, std::string& FileName, bool SaveAs, bool NoHourglass, bool ShowProgress,
                bool AskBackup, bool& SavedAsSnapshot, TScreenPoint DlgPos = {}, const TSaveHooks* Hooks = nullptr);

// Applies pending preset attenuation. With `All`, asks first and works on
// every preset (false: the user cancelled); otherwise applies to the first
// preset with that bank and number, without asking.
bool ApplyPresetVolume(TSf2Riff& Sf2, bool All, int Bank, int Preset);
// Applies the pending attenuation of that one preset (false: it has none).
bool ApplyPresetVolume(RPresetData& PD);

// The backup question remembers a No to All for the rest of the run; this
// forgets it (tests).
void ResetBackupQuestion();

// The name a backup of `path` gets: its extension replaced by ".bak.sf2".
std::string BackupName(const std::string& path);

}  // namespace zanit
