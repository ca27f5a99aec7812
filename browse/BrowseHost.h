#pragma once
// What the browse pages need from the main window. The pages never include
// the window's header; the window implements this (shell/BrowseCommands.cpp).
// GUI thread only.
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace zanit {

class TSf2Riff;
struct RPresetData;
class IGuiPrompts;

class IBrowseHost {
 public:
  virtual ~IBrowseHost() = default;
  // Stops playback (every browse command does first: the browse document
  // may be the one the synthesizer plays).
  virtual void BrowseStopPlayback() = 0;
  // Browsing := true: the browse document is the one in use; the document
  // commands are disabled.
  virtual void SetBrowsing() = 0;
  virtual TSf2Riff* BrowseDocument() const = 0;
  // Frees the browse document (forgetting a selection inside it) and puts
  // `doc` (may be null) in its place.
  virtual void SetBrowseDocument(std::unique_ptr<TSf2Riff> doc) = 0;
  // The File Info page shows the browse document.
  virtual void ShowBrowseFileInfo() = 0;
  // The Preset page for `pd` of the browse document: current preset, the
  // label, and the "Select preset:" scroll bar over `count` siblings at
  // `index`. `cached`: from the preset cache (the key-range views clear).
  virtual void ShowBrowsePreset(RPresetData* pd, const QString& label, int count, int index, bool cached) = 0;
  // Appends `pd` of the browse document to the copy list.
  virtual void CopyBrowsePreset(RPresetData* pd) = 0;
  // The files of the four tabs ("" for an empty tab).
  virtual std::vector<std::string> TabFiles() const = 0;
  virtual int ActiveTab() const = 0;
  // Makes `tab` active, runs Close on it (which may ask to save) and, when
  // the tab is empty then, opens `path` there. False when nothing opened.
  virtual bool OpenInTab(int tab, const std::string& path) = 0;
  // The synthesizer records its output (nothing may be pinned meanwhile).
  virtual bool Recording() const = 0;
  virtual IGuiPrompts& BrowsePrompts() = 0;
  // Where dialogs are placed: the main window.
  virtual QWidget* DialogParent() = 0;
};

}  // namespace zanit
