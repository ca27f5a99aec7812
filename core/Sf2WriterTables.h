#pragma once
// The parts of an SF2 file that the writer builds in memory: the INFO list,
// the sample layout with its headers, and the preset and instrument tables.
// Every 16-bit index and 32-bit size is checked here, before anything is
// written, so a document too big for the format is refused, never wrapped.
#include <cstdint>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

// The INFO LIST body (after "LIST", size): "INFO" and its sub-chunks.
// Empties an IROM of exactly "NONE" in the document.
std::vector<uint8_t> BuildInfoList(TSf2Riff& Sf2);

// Where each sample goes in the smpl data, in sample points (in bytes for
// a compressed file, whose smpl data holds one Ogg Vorbis stream a sample).
struct TSampleLayout {
  std::vector<uint32_t> Start;  // p(k)
  uint64_t Points = 0;          // final p: the smpl data holds 2 * Points bytes
  bool With24 = false;          // an sm24 chunk follows smpl
  bool Compressed = false;      // Ogg holds the streams; Points counts bytes
  std::vector<std::vector<uint8_t>> Ogg;
  uint64_t Sm24Size() const { return With24 ? (Points + 1) / 2 * 2 : 0; }
  uint64_t SmplSize() const { return Compressed ? Points : 2 * Points; }
  // The size of the sdta LIST's body ("sdta" and its sub-chunks).
  uint64_t SdtaBody() const { return 4 + 8 + SmplSize() + (With24 ? 8 + Sm24Size() : 0); }
};

// Whether the points of a sample that is neither in memory nor in another
// file lie inside the document's own SF2 file, whose size is `fileSize`
// (inside its smpl chunk, and the file not cut short since): a save copies
// them as they are.
bool PointsLieInOwnFile(const TSf2Riff& Sf2, const RSampleData& sd, uint64_t fileSize);

// Zero points written after every sample.
constexpr uint32_t kSamplePadPoints = 32;

// The nine pdta tables as bytes, terminal records included.
struct TPdtaTables {
  std::vector<uint8_t> phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
  uint64_t Size() const;  // the pdta LIST's body, "pdta" included
};

// Renumbers the samples, lays them out and fills `shdr`. False (after
// telling the user) when the samples do not fit into the format.
bool LayoutSamples(TSf2Riff& Sf2, TSampleLayout& layout, TPdtaTables& t);
// Renumbers the instruments and fills phdr, pbag, pmod, pgen. False (after
// telling the user) when a table would overflow its 16-bit indexes.
bool BuildPresetTables(TSf2Riff& Sf2, TPdtaTables& t);
// Fills inst, ibag, imod, igen; as above.
bool BuildInstTables(TSf2Riff& Sf2, TPdtaTables& t);

// The generator numbers of a zone in the order they are written. Layers
// end with instrument (41), splits with sampleID (53); `withLink` says
// whether the zone has that instrument or sample.
std::vector<int> LayerGenOrder(const TGenSlots& gens, bool withLink);
std::vector<int> SplitGenOrder(const TGenSlots& gens, bool withLink);

// The largest count a 16-bit table index can take, terminal record included.
constexpr uint64_t kMaxRecords = 65535;

}  // namespace zanit
