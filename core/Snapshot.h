#pragma once
// Snapshot files: the whole document model in a ".snap" file, the data of
// samples that are not unchanged in the SF2 file in a ".swav" companion.
//
// ".snap" (little-endian): the SF2 file name as a wide string (16-bit count
// n = length + 1, then for n > 1 n UTF-16LE units ending in a zero unit);
// ISNG INAM IPRD ISFT ICOP IROM ICRD ICMT IENG IKEY as byte strings (count,
// then n bytes ending in a zero); ifil, iver (4 bytes each); FChanged (1);
// sample count (4) and records; instrument count (4) and records; preset
// count (4) and records; SampleChunkSize (8); SampleFPos (4). Counts are read
// as their low 16 bits. Record layouts: see Snapshot.cpp.
//
// After that tail the file may carry a block of this program's own, which
// readers that stop at the tail never see: "Z24X", SampleFPos24 (8),
// SampleChunkSize24 (8), a 16-bit count and per entry a sample index (2)
// and the position (8) of that sample's 24-bit low bytes in the ".swav".
//
// Both files are written to temporary files beside the targets and renamed
// over them. Every length and count read is checked against the bytes that
// are left; a malformed snapshot is refused with a message.
#include <string>

#include "Sf2Model.h"

namespace zanit {

bool WriteSnapshot(TSf2Riff& doc, const std::string& path);
// Reads a snapshot into `doc`, whose lists are emptied first. `doc`'s
// FileName must be empty or name the snapshot's SF2 file.
bool ReadSnapshot(TSf2Riff& doc, const std::string& path);
// The SF2 file a snapshot refers to (with the snapshot's folder in front of
// a bare name); empty on any error.
std::string GetSnapshotSF2Name(const std::string& path);
// The constructor's snapshot path: ReadSnapshot, then FileAge0 and the
// stream of the SF2 file. False when the snapshot was refused.
bool OpenSnapshotDocument(TSf2Riff& doc, const std::string& path);
// "x.snap" -> "x.swav".
std::string CompanionName(const std::string& snapPath);

}  // namespace zanit
