#pragma once
// What the pages and editors receive instead of the main window: the active
// document, the current selection, undo states, the notification that the
// document changed and the engine to play on. Every call comes on the GUI
// thread; an editor never includes the main window's header.
#include <QObject>
#include <QString>

#include "Sf2Undo.h"

namespace zanit {

class TRender;
class IGuiPrompts;

// The program-wide selection the editors work on. Every pointer belongs to
// the active document; closing or replacing a document clears them first.
struct TCurrentSelection {
  RPresetData* CurrentPreset = nullptr;
  RInstData* CurrentInstrument = nullptr;
  RSampleData* CurrentSample = nullptr;
};

// Pages and editors connect to DocumentChanged to show the active document
// again after an edit, an undo or a change of tab.
class TDocumentEvents : public QObject {
  Q_OBJECT
 signals:
  void DocumentChanged();
};

class IEditorHost {
 public:
  virtual ~IEditorHost() = default;
  // Null for an empty tab.
  virtual TSf2Riff* ActiveDocument() const = 0;
  // The selection, first checked against the active document (elements that
  // left it are dropped).
  virtual const TCurrentSelection& CurrentSelection() = 0;
  // Records an undo state of `kind` for the active document before an edit;
  // false when none can be made (then the edit is not done).
  virtual bool RecordUndo(TUndoActions kind) = 0;
  // An editor changed the active document: the window marks it changed,
  // refreshes what shows it and emits Events().DocumentChanged().
  virtual void DocumentChanged() = 0;
  virtual TDocumentEvents& Events() = 0;
  // The engine, started when needed, set to play the current preset
  // (`forPreset`) or instrument; null when it cannot play now.
  virtual TRender* EngineToPlay(bool forPreset) = 0;
  // Writes panel 0..2 of the window's status bar.
  virtual void ShowStatus(int panel, const QString& text) = 0;
  // Notes are named with middle C as C3 (else C4).
  virtual bool MiddleCIsC3() = 0;
  // Files, save targets, texts and dialogs the user is asked for.
  virtual IGuiPrompts& Prompts() = 0;
};

}  // namespace zanit
