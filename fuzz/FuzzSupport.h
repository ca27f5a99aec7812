#pragma once
// What the fuzz targets share: the input written as a file into a folder of
// this process, a user interface that shows nothing and answers Yes (so the
// input is read as far as the program would read it), and the loading of
// every sample of a document, as a player or a save would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Sf2File_IO_2.h"

namespace zanit::fuzz {

// `name` in the process's folder, holding `size` bytes of `data`.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);
// Removes `name` from the folder, if it is there.
void RemoveInput(const std::string& name);
// Opens `path` as the document constructor does (the extension decides
// the format) and loads every sample of what was opened.
void OpenAndLoad(const std::string& path);
void LoadEverySample(TSf2Riff& doc);

}  // namespace zanit::fuzz
