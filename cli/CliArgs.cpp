/*
 * Turns command-line text into checked numbers, note options and file lists. The number parsers
 * just return false, while the helpers that take a command name also print the reason to stderr.
 * TakeNoteOption gathers one option at a time; CheckNoteOrMidiArgs judges the combination once all
 * are in.
 */
#include "CliArgs.h"

#include <cstdio>

#include <cerrno>
#include <cstdlib>

namespace zanit::cli {

bool ParseInt(const std::string& s, int lo, int hi, int& v) {
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(s.c_str(), &end, 10);
  // "12x" fails because end stops at the x. Empty text needs its own test, as end then points at
  // the terminator. The range is checked as long, before narrowing, and v is untouched on failure.
  if (errno || !end || *end || s.empty() || x < lo || x > hi) return false;
  v = static_cast<int>(x);
  return true;
}

bool ParseSeconds(const std::string& s, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  // The two bounds also reject "nan" and "inf", which strtod accepts. v has been overwritten even
  // when this returns false.
  return errno == 0 && end && *end == 0 && !s.empty() && v >= 0 && v < 36000;
}

bool ParsePresetArg(const std::string& s, int& bank, int& preset) {
  const auto colon = s.find(':');
  return colon != std::string::npos && ParseInt(s.substr(0, colon), 0, 255, bank) &&
         ParseInt(s.substr(colon + 1), 0, 127, preset);
}

bool IsNoteOption(const std::string& option) {
  return option == "--preset" || option == "--note" || option == "--velocity" || option == "--hold" ||
         option == "--midi";
}

bool TakeNoteOption(const std::string& option, const std::string& value, TNoteOptions& o, std::string& error) {
  if (option == "--preset") {
    o.PresetArg = value;
  } else if (option == "--note") {
    if (!ParseInt(value, 0, 127, o.Key)) error = "bad key " + value;
  } else if (option == "--velocity") {
    if (!ParseInt(value, 1, 127, o.Velocity)) error = "bad velocity " + value;
  } else if (option == "--hold") {
    if (!ParseSeconds(value, o.Hold)) error = "bad hold time " + value;
  } else if (option == "--midi") {
    o.Midi = value;
  } else {
    error = "unknown option " + option;
  }
  // error must be empty on entry, since old text in it would make a good value fail.
  return error.empty();
}

int CheckNoteOrMidiArgs(const char* command, const char* usage, bool complete, const TNoteOptions& o, int& bank,
                        int& preset) {
  const std::string& midi = o.Midi;
  const std::string& presetArg = o.PresetArg;
  // Key is -1 until --note is given. Preset "0:5" with key 60 passes, as does a MIDI file alone;
  // adding either note option to the file prints the usage.
  if (!complete || (midi.empty() && (presetArg.empty() || o.Key < 0)) ||
      (!midi.empty() && (!presetArg.empty() || o.Key >= 0))) {
    std::fputs(usage, stderr);
    return 2;
  }
  bank = preset = 0;
  if (midi.empty() && !ParsePresetArg(presetArg, bank, preset)) {
    std::fprintf(stderr, "zanit-cli %s: bad preset %s (want BANK:PRESET)\n", command, presetArg.c_str());
    return 2;
  }
  return 0;
}

// Appends to files and only ever sets force to true, so the caller initialises both.
bool ParseFilesAndForce(const TArgs& args, const char* command, std::vector<std::string>& files, bool& force) {
  for (const auto& a : args) {
    if (a == "--force") {
      force = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli %s: unknown option %s\n", command, a.c_str());
      return false;
    } else {
      files.push_back(a);
    }
  }
  return true;
}

RPresetData* FindPresetOrSay(TSf2Riff& doc, int bank, int preset, const char* command, const std::string& file) {
  // The first match wins; the pointer returned is still owned by doc.
  for (auto& p : doc.AllPresets)
    if (p->Bank == bank && p->Preset == preset) return p.get();
  std::fprintf(stderr, "zanit-cli %s: no preset %d:%d in %s\n", command, bank, preset, file.c_str());
  return nullptr;
}

}  // namespace zanit::cli
