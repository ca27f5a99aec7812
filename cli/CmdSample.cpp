// zanit-cli sample: the sample editor's operations on one sample of a bank.
#include <cstdio>
#include <optional>

#include "CliArgs.h"
#include "CliSaveTo.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Equalizer.h"
#include "PitchChange.h"
#include "SampleOps.h"
#include "Sf2File_IO_2.h"
#include "Spectrum.h"
#include "WavExport.h"

namespace zanit::cli {

// The ranges and the order of edits given in this text are written out by hand. A changed limit in
// ParseArgs or a changed step in RunSample needs the same change here.
const char kSampleUsage[] =
    "Usage: zanit-cli sample IN [OUT] --sample NAME|#N [options]\n"
    "Edits one sample of IN as the sample editor does and writes the bank to OUT\n"
    "as an SF2 file. Without OUT only --detect and --export-wav may be given.\n"
    "  --sample NAME|#N        the sample, by name or by number from 0\n"
    "  --detect                print the detected frequency, key and correction\n"
    "  --set-root KEY          root key 0..127 (with --correction C, -128..127)\n"
    "  --loop START-END        loop points (0-0 removes the loop)\n"
    "  --smooth-loop K         crossfade the loop end over K frames (5..1000)\n"
    "  --trim-to-loop          cut the sample 10 frames behind its loop end\n"
    "  --add-silence WHERE:N   N silent frames at WHERE: begin, end; or loop:0\n"
    "                          clears the loop region\n"
    "  --pitch NEWROOT[:CORR]  resample for a new root key (and correction)\n"
    "  --eq G80,G200,G500,G1250,G2500,G5000,G10000,G15000\n"
    "                          eight band gains in dB (-15..15)\n"
    "  --normalize none|mean|max   level after the equalizer (default none)\n"
    "  --stereo                apply to the stereo partner too\n"
    "  --export-wav FILE.wav   write the sample (with --stereo the pair) with\n"
    "                          its loop as cue points, after the edits\n"
    "  --force                 replace OUT even when it is read-only\n"
    "Edits run in this order, each on the result of the one before: root and\n"
    "correction, loop, smoothing, trim, silence, equalizer, pitch change.\n"
    "Exit status 0 on success, 1 when IN cannot be read or an edit or a write\n"
    "fails, 2 on bad arguments or a refused OUT.\n";

namespace {

// The optional fields tell "not given" apart from a given 0, so --set-root 0 or --correction 0
// counts as an edit.
struct TSampleArgs {
  std::vector<std::string> Files;
  std::string Sample, ExportWav;
  bool Detect = false, Trim = false, Stereo = false, Force = false;
  std::optional<int> Root, Correction, Smooth;
  std::optional<std::pair<int64_t, int64_t>> Loop;
  std::optional<std::pair<TSilenceWhere, int>> Silence;
  std::optional<std::pair<int, int>> Pitch;
  std::optional<std::array<int, kEQBands>> Eq;
  TNormalize Normalize = TNormalize::None;
  // Normalize is left out because it is only passed on to ApplyEQ: without --eq it changes
  // nothing, so it does not make OUT necessary.
  bool Edits() const { return Root || Correction || Smooth || Loop || Silence || Pitch || Eq || Trim; }
};

// The result is false in every case, so a bool function can return the call itself. RunSample,
// which returns an int, writes "return Bad(...), 2": the comma operator prints the message first
// and then yields the exit status.
bool Bad(const std::string& what) {
  std::fprintf(stderr, "zanit-cli sample: %s\n", what.c_str());
  return false;
}

// Goes through the arguments once from left to right. A repeated option overwrites its earlier
// value, while file names add up and are counted by RunSample. On false the message has already
// been printed.
bool ParseArgs(const TArgs& args, TSampleArgs& a) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& o = args[i];
    const bool hasValue = i + 1 < args.size();
    // Moves i on to the value, so after the call args[i] is the value and no longer the option;
    // the error messages below rely on that. Call it once per option, and only where hasValue is
    // known to be true.
    auto value = [&]() -> const std::string& { return args[++i]; };
    int v = 0;
    if (o == "--detect") {
      a.Detect = true;
    } else if (o == "--trim-to-loop") {
      a.Trim = true;
    } else if (o == "--stereo") {
      a.Stereo = true;
    } else if (o == "--force") {
      a.Force = true;
    } else if (o.rfind("--", 0) == 0 && !hasValue) {
      // The options without a value are tested above, so they may stand last. Whatever starts with
      // "--" and gets this far in last place is refused, which guarantees the branches below an
      // argument for value() to read.
      return Bad("unknown option or missing value: " + o);
    } else if (o == "--sample") {
      a.Sample = value();
    } else if (o == "--export-wav") {
      a.ExportWav = value();
    } else if (o == "--set-root") {
      if (!ParseInt(value(), 0, 127, v)) return Bad("bad root key '" + args[i] + "'");
      a.Root = v;
    } else if (o == "--correction") {
      if (!ParseInt(value(), -128, 127, v)) return Bad("bad correction '" + args[i] + "'");
      a.Correction = v;
    } else if (o == "--smooth-loop") {
      if (!ParseInt(value(), 5, 1000, v)) return Bad("bad smoothing length '" + args[i] + "' (5..1000)");
      a.Smooth = v;
    } else if (o == "--loop") {
      const std::string& s = value();
      // The search starts at index 1 so that a leading minus sign is not taken for the separator.
      // "100-2000" splits at index 3 into 100 and 2000; "-5-100" splits at index 2, and -5 then
      // fails the range check.
      const size_t dash = s.find('-', 1);
      int st = 0, en = 0;
      if (dash == std::string::npos || !ParseInt(s.substr(0, dash), 0, 2147483647, st) ||
          !ParseInt(s.substr(dash + 1), 0, 2147483647, en))
        return Bad("bad loop '" + s + "' (START-END)");
      a.Loop = std::pair<int64_t, int64_t>(st, en);
    } else if (o == "--add-silence") {
      const std::string& s = value();
      const size_t colon = s.find(':');
      // Without a colon this is the whole text, but the next check refuses that case before the
      // word is used.
      const std::string where = s.substr(0, colon);
      int n = 0;
      if (colon == std::string::npos || !ParseInt(s.substr(colon + 1), 0, 100000000, n))
        return Bad("bad silence '" + s + "' (WHERE:N)");
      // A count of 0 passes the parser and is refused here for begin and end. For loop the count
      // must be a number but is not used: 0 is stored.
      if (where == "begin" && n > 0)
        a.Silence = std::pair(TSilenceWhere::Beginning, n);
      else if (where == "end" && n > 0)
        a.Silence = std::pair(TSilenceWhere::End, n);
      else if (where == "loop")
        a.Silence = std::pair(TSilenceWhere::LoopRegion, 0);
      else
        return Bad("bad silence '" + s + "' (begin:N, end:N or loop:0)");
    } else if (o == "--pitch") {
      const std::string& s = value();
      const size_t colon = s.find(':');
      int root = 0, corr = 0;
      // Without a colon substr takes the whole text and the correction stays 0: "60" gives root 60
      // and correction 0, "60:-25" gives 60 and -25. The correction range is narrower here than
      // for --correction.
      if (!ParseInt(s.substr(0, colon), 0, 127, root) ||
          (colon != std::string::npos && !ParseInt(s.substr(colon + 1), -100, 100, corr)))
        return Bad("bad pitch '" + s + "' (NEWROOT[:CORR], root 0..127, correction -100..100)");
      a.Pitch = std::pair(root, corr);
    } else if (o == "--eq") {
      std::array<int, kEQBands> g{};
      // Fewer or more gains than kEQBands are refused as a whole; a.Eq is set only from a complete
      // set.
      if (ParseEQPreset(value(), g) != kEQBands) return Bad("bad equalizer gains '" + args[i] + "' (8 numbers -15..15)");
      a.Eq = g;
    } else if (o == "--normalize") {
      const std::string& s = value();
      if (s == "none") a.Normalize = TNormalize::None;
      else if (s == "mean") a.Normalize = TNormalize::Mean;
      else if (s == "max") a.Normalize = TNormalize::Maximum;
      else return Bad("bad normalize mode '" + s + "' (none, mean or max)");
    } else if (o.rfind("--", 0) == 0) {
      return Bad("unknown option " + o);
    } else {
      // Only a double dash marks an option, so an argument with a single dash is taken as a file
      // name.
      a.Files.push_back(o);
    }
  }
  return true;
}

// Returns a pointer into doc, which keeps ownership, or null after printing why. A leading #
// always means a number, so a sample whose own name starts with # has to be picked by number.
// Where several samples share a name, the first one wins.
RSampleData* FindSample(TSf2Riff& doc, const std::string& arg, const std::string& file) {
  if (!arg.empty() && arg[0] == '#') {
    int n;
    // The parse comes first, so n is not read when it failed. Numbers count from 0: with 10
    // samples, #9 is the last one accepted.
    if (!ParseInt(arg.substr(1), 0, 65535, n) || n >= static_cast<int>(doc.AllSamples.size())) {
      std::fprintf(stderr, "zanit-cli sample: no sample %s in %s (it has %zu)\n", arg.c_str(), file.c_str(),
                   doc.AllSamples.size());
      return nullptr;
    }
    return doc.AllSamples[static_cast<size_t>(n)].get();
  }
  // Sample names are held in code page 1252, so the UTF-8 argument is converted before the exact
  // comparison.
  const std::string name = Utf8ToCp1252(arg);
  for (auto& s : doc.AllSamples)
    if (s->SName == name) return s.get();
  std::fprintf(stderr, "zanit-cli sample: no sample named '%s' in %s\n", arg.c_str(), file.c_str());
  return nullptr;
}

}  // namespace

// Checks the arguments and both targets before the bank is opened, then collects the edits in the
// work copy w, commits them to doc, and writes the WAV and the bank last. A failed edit returns
// before either file is written.
int RunSample(const TArgs& args) {
  TSampleArgs a;
  if (!ParseArgs(args, a)) return 2;
  if (a.Files.empty() || a.Files.size() > 2 || a.Sample.empty()) {
    std::fputs(kSampleUsage, stderr);
    return 2;
  }
  if (a.Correction && !a.Root) return Bad("--correction goes with --set-root"), 2;
  if (a.Files.size() == 1 && a.Edits()) return Bad("edits need OUT; without it only --detect and --export-wav"), 2;
  std::string out;
  if (a.Files.size() == 2) {
    out = a.Files[1];
    if (const int rc = CheckTarget("sample", out, TTargetKind::Sf2, {a.Files[0]}, a.Force)) return rc;
  }
  std::string wav = a.ExportWav;
  if (!wav.empty()) {
    std::vector<std::string> inputs{a.Files[0]};
    // OUT goes in beside IN so that the WAV target is checked against both bank names.
    if (!out.empty()) inputs.push_back(out);
    if (const int rc = CheckTarget("sample", wav, TTargetKind::Wav, inputs, a.Force)) return rc;
  }
  TCliUserIOScope ui;
  TSf2Riff doc(InputFileFor(a.Files[0]), false);
  if (doc.FileType == 255) return 1;
  RSampleData* sd = FindSample(doc, a.Sample, a.Files[0]);
  if (!sd) return 1;
  TSampleWork w;
  switch (LoadSampleWork(doc, sd, w)) {
    case TLoadResult::Rom: return Bad("You cannot edit a sample placed in ROM!"), 1;
    case TLoadResult::NoData: return Bad("Invalid audio data for sample! " + Cp1252ToUtf8(sd->SName)), 1;
    case TLoadResult::Ok: break;
  }
  if (a.Stereo && !w.HasLink()) return Bad("the sample has no stereo partner"), 1;
  // Every edit of the pair works on the partner's points as well.
  if (a.Stereo && !w.LinkPoints())
    return Bad("Invalid audio data for sample! " + Cp1252ToUtf8(w.SampleDataLink->SName)), 1;

  if (a.Detect) {
    // Reads the sample as it was loaded, before the edits below. The count is the smaller of the
    // points held and the header's frame count, so a header that claims more frames does not lead
    // past the data.
    const TSpectrum s = CalcFFT(sd->Wave->data(), std::min<size_t>(sd->Wave->size(), sd->NumSamples), sd->SampleRate);
    if (s.FSize == 0)
      std::printf("detect: no spectrum\n");
    else if (s.FFTFreq <= 0)
      std::printf("detect: Not found???\n");
    else
      std::printf("detect: %.4f Hz, %s\n", static_cast<double>(s.FFTFreq), FFTText(s, false).c_str());
  }

  if (a.Root) {
    // Changes only the header copy in w; HeaderPending is what makes CommitHeader run further
    // down. Without --correction the loaded correction stays.
    w.SampleDataX.OriginalKey = static_cast<uint8_t>(*a.Root);
    if (a.Correction) w.SampleDataX.Correction = static_cast<int8_t>(*a.Correction);
    w.HeaderPending = true;
  }
  if (a.Loop && !SetLoop(w, a.Loop->first, a.Loop->second))
    return Bad("loop " + std::to_string(a.Loop->first) + "-" + std::to_string(a.Loop->second) +
               " does not fit the sample (" + std::to_string(w.SampleDataX.NumSamples) + " frames)"), 1;
  if (a.Smooth) SmoothLoop(w, *a.Smooth);
  if (a.Trim) {
    if (!TrimToLoopEnabled(w)) return Bad("trim to loop needs a loop over 100 frames ending 8 frames before the end"), 1;
    // There is nobody to ask, so a warning ends the run just as an error does.
    if (const std::string warn = TrimWarning(w); !warn.empty()) return Bad(warn), 1;
    TrimToLoop(w, a.Stereo);
  }
  if (a.Silence) {
    if (const std::string err = AddSilence(w, a.Silence->first, a.Silence->second, TSilenceLoop::DoNotMove, a.Stereo);
        !err.empty())
      return Bad(err), 1;
  }
  if (a.Eq) {
    // Unlike the editor's sliders, the equalizer here takes the result of
    // the edits before it.
    TWaveData points(*w.Points());
    // Drops points beyond the frame count. Taking the minimum matters because a plain resize to a
    // larger count would append zeros.
    points.resize(std::min<size_t>(points.size(), w.SampleDataX.NumSamples));
    auto eq = ApplyEQ(points, sd->SampleRate, *a.Eq, a.Normalize);
    if (!eq) return Bad("Equalizer exception!"), 1;
    w.WaveCopy = std::move(*eq);
    if (a.Stereo) {
      RSampleData* p = w.SampleDataLink;
      // The partner is filtered with its own sample rate, but with the same gains and normalize
      // mode.
      auto eq2 = ApplyEQ(*w.LinkPoints(), p->SampleRate, *a.Eq, a.Normalize);
      if (!eq2) return Bad("Equalizer exception!"), 1;
      w.WaveCopyLink = std::move(*eq2);
    }
    // Set only after both channels came through, since a failure above returns with nothing
    // committed.
    w.WavePending = true;
  }
  auto undo = [&](TUndoActions k) { return AddUndoState(&doc, k, {nullptr, nullptr, sd}); };
  // Up to here the edits exist only in w. Both commits must come before the pitch step, which
  // loads w afresh from doc and would lose whatever was still pending.
  if (w.WavePending) CommitWave(w, undo);
  if (w.HeaderPending) CommitHeader(w, a.Stereo, undo);
  if (a.Pitch) {
    LoadSampleWork(doc, sd, w);
    const TPitchResult r = ApplyPitchChange(w, a.Pitch->first, a.Pitch->second, a.Stereo, undo);
    // Not a failure: the run goes on, and the bank is still written with the other edits.
    if (r == TPitchResult::NothingToDo) std::printf("Pitch shift factor = 1 - nothing to do!\n");
    if (r == TPitchResult::NoData) return Bad("too few frames for a pitch change"), 1;
  }
  if (a.Edits())
    std::printf("%s: %u frames, loop %u-%u, root %d, correction %d\n", Cp1252ToUtf8(sd->SName).c_str(),
                sd->NumSamples, sd->Startloop, sd->Endloop, sd->OriginalKey, sd->Correction);
  if (!wav.empty()) {
    // Loads w again so that the export sees the committed sample, including a pitch change.
    LoadSampleWork(doc, sd, w);
    const TExportResult r = ExportSampleWav(w, a.Stereo, wav);
    // A message and a written file can come together: the message is printed either way, but only
    // Written decides the exit status.
    if (!r.Error.empty()) Bad(r.Error);
    if (!r.Written) return 1;
    std::printf("exported %s\n", wav.c_str());
  }
  if (!out.empty()) {
    TSaveOptions options;
    options.Force = a.Force;
    const int r = SaveDocumentTo(doc, out, "sample", options);
    if (r != 0) return SaveExitStatus(r);
  }
  return 0;
}

}  // namespace zanit::cli
