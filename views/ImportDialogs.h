#pragma once
// "Import SoundFonts": the files to import on the left, the presets of the
// file selected there on the right with check marks kept per file, and the
// choices for instruments and bank:preset slots that are taken.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "PresetPickForm.h"
#include "Sf2Model.h"

class QListWidget;

namespace zanit {

class TfImportSoundFonts : public TPresetPickForm {
  Q_OBJECT
 public:
  explicit TfImportSoundFonts(QWidget* parent = nullptr);
  ~TfImportSoundFonts() override;
  // Opens every file (one that cannot be read is listed without presets)
  // and checks the first preset line of each.
  void Fill(const std::vector<std::string>& files);
  // The checked presets of every file, in file order and line order, with
  // the marks of the file shown now as they are.
  std::vector<RPresetData*> CheckedPresets() { return Checked(-1); }
  // Frees the documents, the lines and the marks.
  void CleanUp();

  QListWidget* lbFiles = nullptr;

 private:
  std::vector<std::unique_ptr<TSf2Riff>> docs_;
};

// The preset lines of a document as the import lists them: sorted, each
// identical line once.
TPresetNameList SortedPresetLines(const TSf2Riff& doc);

}  // namespace zanit
