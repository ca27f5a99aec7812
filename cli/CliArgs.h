#pragma once
// Option values shared by the commands: whole numbers in a range, times in
// seconds and "BANK:PRESET".
#include <string>
#include <vector>

#include "Commands.h"
#include "Sf2Model.h"

namespace zanit::cli {

// A whole number from lo to hi, nothing else in the text.
bool ParseInt(const std::string& s, int lo, int hi, int& v);
// Seconds from 0 to 10 hours.
bool ParseSeconds(const std::string& s, double& v);
// "B:P" with bank 0..255 and preset 0..127.
bool ParsePresetArg(const std::string& s, int& bank, int& preset);
// What play and render are to play: one note of a preset or a MIDI file.
struct TNoteOptions {
  std::string Midi, PresetArg;
  int Key = -1, Velocity = 100;
  double Hold = 1;  // seconds until the key is released
};
// --preset, --note, --velocity, --hold and --midi.
bool IsNoteOption(const std::string& option);
// Takes such an option's value; false with `error` when it is bad.
bool TakeNoteOption(const std::string& option, const std::string& value, TNoteOptions& o, std::string& error);
// Commands that play one note of a preset or a MIDI file: the choice must be
// complete (`complete`: the command's other required arguments are there)
// and not mixed. 0 when it is, with bank and preset parsed for a note; else
// the usage or the bad preset is printed and the exit status 2 returned.
int CheckNoteOrMidiArgs(const char* command, const char* usage, bool complete, const TNoteOptions& o, int& bank,
                        int& preset);
// The files of a simple writing command and its one option, --force; false
// after saying so on stderr when another option is given.
bool ParseFilesAndForce(const TArgs& args, const char* command, std::vector<std::string>& files, bool& force);
// The preset bank:preset of `doc`; null after saying so on stderr
// ("zanit-cli <command>: no preset b:p in <file>").
RPresetData* FindPresetOrSay(TSf2Riff& doc, int bank, int preset, const char* command, const std::string& file);

}  // namespace zanit::cli
