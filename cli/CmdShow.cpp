// zanit-cli show: an instrument's splits grid or a preset's layers grid as
// text, with the values as the grids show them.
#include <algorithm>
#include <cstdio>

#include "CliUserIO.h"
#include "CliZones.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

// Prints a grid that SplitsGridText or LayersGridText has already turned into text, so the work
// here is finding the zone owner and lining up columns. RunShow opens the bank and picks an
// instrument or a preset; PrintGrid then turns the rows into columns, measures them and prints
// line by line. Nothing is changed or saved.
const char kShowUsage[] =
    "Usage: zanit-cli show BANK (--instrument NAME|#N | --preset B:P) [--defaults]\n"
    "Prints the splits grid of an instrument, or the layers grid of a preset:\n"
    "one line per parameter, one column per split or layer (Global first), the\n"
    "values as the grids show them. An empty cell is a value the zone does not\n"
    "set. #N is the instrument's position in the file, from 0.\n"
    "  --defaults   add the column of default values (splits grid)\n"
    "Exit status 0, 1 when BANK cannot be read, 2 for bad arguments.\n";

namespace {

// Removes leading blanks only, because PrintGrid does its own alignment. A text of nothing but
// blanks becomes empty: find_first_not_of returns npos, which substr would not accept as a start.
std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b);
}

// Collects all texts before printing the first line, since a column's width depends on its longest
// cell. `corner` is the heading above the labels.
void PrintGrid(const TGridText& g, bool defaults, const char* corner) {
  std::vector<std::vector<std::string>> cols;  // [column][0 = header, rows...]
  auto addColumn = [&](const std::string& header, auto cell) {
    // This reference is good only within one call: the next emplace_back may move the columns.
    auto& c = cols.emplace_back();
    c.push_back(Cp1252ToUtf8(header));
    for (size_t r = 0; r < g.Gens.size(); ++r) c.push_back(Cp1252ToUtf8(Trimmed(cell(r))));
  };
  addColumn(corner, [&](size_t r) { return g.Labels[r]; });
  if (defaults) addColumn("Default", [&](size_t r) { return g.Defaults[r]; });
  for (size_t z = 0; z < g.Headers.size(); ++z) addColumn(g.Headers[z], [&](size_t r) { return g.Cells[r][z]; });
  std::vector<size_t> width;
  for (const auto& c : cols) {
    size_t w = 0;
    for (const auto& t : c) w = std::max(w, t.size());
    width.push_back(w);
  }
  // Runs up to and including Gens.size(), because row 0 is the header: 3 parameters give 4 lines.
  for (size_t r = 0; r <= g.Gens.size(); ++r) {
    std::string line;
    for (size_t c = 0; c < cols.size(); ++c) {
      const std::string& t = cols[c][r];
      // The width is the maximum over the column, so the subtraction cannot go below zero. In a
      // column 7 wide, "60" gets 5 blanks.
      const std::string pad(width[c] - t.size(), ' ');
      // Labels to the left, values to the right, as in the grid.
      line += c == 0 ? t + pad : "  " + pad + t;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int RunShow(const TArgs& args) {
  std::string file, inst, preset;
  bool defaults = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--defaults") {
      defaults = true;
    } else if ((a == "--instrument" || a == "--preset") && i + 1 < args.size()) {
      (a == "--instrument" ? inst : preset) = args[++i];
    } else if (a.rfind("--", 0) == 0) {
      // An --instrument or --preset without a value also ends here, since the branch above wants a
      // following argument.
      std::fprintf(stderr, "zanit-cli show: unknown option %s\n%s", a.c_str(), kShowUsage);
      return 2;
    } else if (file.empty()) {
      file = a;
    } else {
      std::fprintf(stderr, "zanit-cli show: one bank only\n%s", kShowUsage);
      return 2;
    }
  }
  if (file.empty()) {
    std::fputs(kShowUsage, stderr);
    return 2;
  }
  TCliUserIOScope ui;
  TSf2Riff doc(file, false);
  if (doc.FileType == 255) return 1;
  TZoneOwner owner;
  // Sets either Instrument or Preset in `owner`, which the branches below tell apart by testing
  // Instrument.
  if (!FindZoneOwner(doc, inst, preset, "show", file, owner)) return 2;
  if (owner.Instrument) {
    const RInstData& ID = *owner.Instrument;
    // The Global column is not counted as a split: with Global and 4 splits, numSplits() is 5 and
    // 4 is printed. Layers are counted the same way below.
    std::printf("Instrument #%d %s: %d splits\n\n", doc.IndexOfInst(&ID), Cp1252ToUtf8(ID.IName).c_str(),
                ID.numSplits() - 1);
    PrintGrid(SplitsGridText(ID), defaults, "Splits:");
  } else {
    const RPresetData& PD = *owner.Preset;
    std::printf("Preset %03d:%03d %s: %d layers\n\n", PD.Bank, PD.Preset, Cp1252ToUtf8(PD.PresetName).c_str(),
                PD.numLayers() - 1);
    // Passes false because the column of defaults belongs to the splits grid; --defaults has no
    // effect on a preset.
    PrintGrid(LayersGridText(PD), false, "Layers:");
  }
  return 0;
}

}  // namespace zanit::cli
