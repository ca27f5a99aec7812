#pragma once
// What the SoundFont open dialog needs from the program to preview a bank:
// the documents already open in the tabs, the engine to play a preset of a
// document on, and the program's current selection kept aside while the
// dialog plays its own preset. GUI thread only.
#include <string>

namespace zanit {

class TRender;
class TSf2Riff;
struct RPresetData;

class IPreviewHost {
 public:
  virtual ~IPreviewHost() = default;
  // The document of one of the tabs whose file is `path`; null when none.
  // The dialog previews it without opening the file again and never frees it.
  virtual TSf2Riff* OpenDocumentOf(const std::string& path) = 0;
  // The dialog is shown: the current preset and instrument are kept and the
  // program plays nothing of its own until RestoreSelection.
  virtual void KeepSelection() = 0;
  // The dialog closes: notes off, the kept selection back.
  virtual void RestoreSelection() = 0;
  // The engine, started when needed, set to play `preset` of `doc`; null
  // when none can play now.
  virtual TRender* EngineFor(TSf2Riff* doc, RPresetData* preset) = 0;
  // Every sounding note off (a preview document is about to change).
  virtual void AllNotesOff() = 0;
  // `doc` is about to be freed: nothing may play it any more.
  virtual void ForgetDocument(TSf2Riff* doc) = 0;
};

}  // namespace zanit
