/*
 * Fill opens the files one by one and hands the sorted preset lines of each to the base form as a
 * source, in the order of the rows of lbFiles. Row n and source n are thus the same file, and a
 * change of row shows that source's lines and marks. The opened documents stay in docs_ until
 * CleanUp, which Fill calls first so that it can be used again.
 */
#include "ImportDialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>


namespace zanit {

TPresetNameList SortedPresetLines(const TSf2Riff& doc) {
  TPresetNameList lines;
  doc.GetPresetNames(lines, false);
  // std::unique drops equal neighbours only, so the sort must come first. The sort is stable, so
  // of several equal lines the one the document listed first is kept.
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  lines.erase(std::unique(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              lines.end());
  return lines;
}

TfImportSoundFonts::TfImportSoundFonts(QWidget* parent) : TPresetPickForm(parent) {
  setObjectName("TfImportSoundFonts");
  setWindowTitle("Import SoundFonts");
  setMinimumWidth(440);
  auto* lay = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  lbFiles = new QListWidget(this);
  lbFiles->setObjectName("lbFiles");
  lists->addWidget(lbFiles, 1);
  lists->addWidget(clbPresets, 2);
  lay->addLayout(lists, 1);
  AddCheckText(lay);
  AddSelectButtons(lay);
  AddChoices(lay);
  AddOkCancel(lay);
  connect(lbFiles, &QListWidget::currentRowChanged, this, [this](int row) { ShowPicks(row); });
}

TfImportSoundFonts::~TfImportSoundFonts() = default;

void TfImportSoundFonts::Fill(const std::vector<std::string>& files) {
  CleanUp();
  for (const std::string& f : files) {
    auto doc = std::make_unique<TSf2Riff>(f, false);
    // A file that cannot be read (the reader said why) lists no presets.
    if (doc->FileType == 255) {
      // An unreadable file still takes a source, an empty one. Without it the files after it would
      // show the presets of their neighbour.
      AddSource({}, true, false);
      continue;
    }
    AddSource(SortedPresetLines(*doc), true, false);
    docs_.push_back(std::move(doc));
  }
  // Filling the list would emit currentRowChanged. It is blocked here, and ShowPicks is called
  // once when the rows are complete.
  QSignalBlocker b(lbFiles);
  for (const std::string& f : files) lbFiles->addItem(QFileInfo(QString::fromStdString(f)).fileName());
  lbFiles->setCurrentRow(files.empty() ? -1 : 0);
  ShowPicks(lbFiles->currentRow());
}

void TfImportSoundFonts::CleanUp() {
  {
    QSignalBlocker b(lbFiles);
    lbFiles->clear();
  }
  // The lines go before the documents they were read from.
  ClearPicks();
  docs_.clear();
}

}  // namespace zanit
