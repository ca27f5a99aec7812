#pragma once
// Helpers for the tests on real banks: copying a preset between documents as
// Paste does, and playing a bank through FluidSynth.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "Sf2Paste.h"

namespace zanit::test {

// The preset with its instruments and samples, into `dst` under its own
// bank and preset number, as Paste does.
inline RPresetData* CopyPreset(TSf2Riff* dst, RPresetData* sp) { return PastePreset(dst, sp, sp->Bank, sp->Preset); }

// A one-second MIDI file: a note on channel 1 (program 0) and one on the
// drum channel.
inline void WriteTinyMidi(const std::filesystem::path& path) {
  std::vector<uint8_t> trk = {0x00, 0xC0, 0x00,        0x00, 0x90, 60, 100, 0x00, 0x99, 36, 100,
                              0x83, 0x00, 0x80, 60, 0, 0x00, 0x89, 36,  0,    0x00, 0xFF, 0x2F, 0x00};
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                            static_cast<uint8_t>(trk.size())};
  for (uint8_t v : trk) b.push_back(v);
  WriteBytes(path, b);
}

// Half a second of middle C and a chord on bank:preset (channel 10 for the
// percussion bank 128).
inline void WriteNoteMidi(const std::filesystem::path& path, int bank, int preset) {
  const uint8_t ch = bank == 128 ? 9 : 0;
  const uint8_t msb = static_cast<uint8_t>(bank == 128 ? 0 : bank);
  // clang-format off
  std::vector<uint8_t> trk = {0x00, static_cast<uint8_t>(0xB0 | ch), 0x00, msb,
                              0x00, static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(preset),
                              0x00, static_cast<uint8_t>(0x90 | ch), 60, 100,
                              0x00, static_cast<uint8_t>(0x90 | ch), 38, 90,
                              0x60, static_cast<uint8_t>(0x80 | ch), 60, 0,
                              0x00, static_cast<uint8_t>(0x80 | ch), 38, 0,
                              0x60, 0xFF, 0x2F, 0x00};
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                            static_cast<uint8_t>(trk.size())};
  // clang-format on
  for (uint8_t v : trk) b.push_back(v);
  WriteBytes(path, b);
}

// Renders `midi` with `bank` through FluidSynth; the largest absolute
// 16-bit sample value, or -1 when FluidSynth failed.
inline int FluidSynthPeak(const std::filesystem::path& bank, const std::filesystem::path& midi,
                          const std::filesystem::path& wav) {
  const std::string cmd = "fluidsynth -ni -q -O s16 -T wav -r 44100 -F '" + wav.string() + "' '" + bank.string() +
                          "' '" + midi.string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return -1;
  const auto bytes = ReadBytes(wav);
  const long data = FindChunk(bytes, "data");
  if (data < 0) return -1;
  int peak = 0;
  for (size_t i = static_cast<size_t>(data) + 8; i + 1 < bytes.size(); i += 2) {
    const int v = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
    peak = std::max(peak, std::abs(v));
  }
  return peak;
}

inline bool FluidSynthAvailable() { return std::system("command -v fluidsynth >/dev/null 2>&1") == 0; }

}  // namespace zanit::test
