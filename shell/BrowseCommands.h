/*
 * Lets the browse pages act on the main window through IBrowseHost: their calls arrive at
 * TBrowseCommands, which works on the window's tabs, selection and pages through the reference w_.
 * It owns the file history but not the window, which therefore has to outlive it.
 */
#pragma once
// The main window as the browse pages' host, and the file history it keeps.
#include "BrowseHost.h"
#include "FileLists.h"

namespace zanit {

class TCorvatForm;

class TBrowseCommands : public IBrowseHost {
 public:
  explicit TBrowseCommands(TCorvatForm& w) : w_(w) {}

  void BrowseStopPlayback() override;
  void SetBrowsing() override;
  TSf2Riff* BrowseDocument() const override;
  void SetBrowseDocument(std::unique_ptr<TSf2Riff> doc) override;
  void ShowBrowseFileInfo() override;
  void ShowBrowsePreset(RPresetData* pd, const QString& label, int count, int index, bool cached) override;
  void CopyBrowsePreset(RPresetData* pd) override;
  std::vector<std::string> TabFiles() const override;
  int ActiveTab() const override;
  bool OpenInTab(int tab, const std::string& path) override;
  bool Recording() const override { return false; }
  IGuiPrompts& BrowsePrompts() override;
  QWidget* DialogParent() override;

  TSf2History History;

 private:
  TCorvatForm& w_;
};

}  // namespace zanit
