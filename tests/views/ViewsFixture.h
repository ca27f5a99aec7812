#pragma once
// Shared by the view tests: settings in a temporary INI, a keyboard host
// that starts an engine on the null output, and a small playable bank.
#include <QApplication>
#include <QMouseEvent>
#include <QString>
#include <map>
#include <memory>

#include "ConfigStore.h"
#include "KeyboardForm.h"
#include "Render.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2Generators.h"

namespace zanit::test {

// Points the settings at an empty INI for the life of the object.
class TTempSettings {
 public:
  TTempSettings() : before_(GetConfigLocation()) {
    SetConfigLocation({true, (dir_ / "Zanit.ini").string(), (dir_ / "ZanitRegistry.ini").string()});
  }
  ~TTempSettings() { SetConfigLocation(before_); }

 private:
  TTempDir dir_;
  TConfigLocation before_;
};

// A pointer move sent straight to the widget: the window system drops a
// move to the place the pointer already is, which a test cannot know.
inline void MouseMove(QWidget* w, QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

inline RGenValue RangeValue(int lo, int hi) { return {true, static_cast<uint16_t>(lo | (hi << 8))}; }

// One instrument whose splits all play a looped sine; each entry of
// `ranges` is a split's key range (lo < 0: no key range of its own).
struct TLiveBank {
  std::unique_ptr<TSf2Riff> Doc = std::make_unique<TSf2Riff>("/tmp/zanit-views-test.sf2", false, false, true);
  RInstData* Inst = nullptr;
  explicit TLiveBank(const std::vector<std::pair<int, int>>& ranges = {{0, 127}}) {
    auto sd = std::make_unique<RSampleData>();
    sd->NumSamples = 4000;
    sd->Endloop = 3900;
    sd->SName = "sine";
    sd->Wave = std::make_shared<const TWaveData>(SineWave(4000, 100));
    auto id = std::make_unique<RInstData>();
    id->Sf2 = Doc.get();
    id->IName = "inst";
    id->SplitIGENs.emplace_back();
    for (auto [lo, hi] : ranges) {
      RInstGenList s;
      s.Sample = sd.get();
      s.Gens[gSampleID] = {true, 0};
      s.Gens[gSampleModes] = {true, 1};
      if (lo >= 0) s.Gens[gKeyRange] = RangeValue(lo, hi);
      id->SplitIGENs.push_back(s);
    }
    Inst = id.get();
    Doc->AllSamples.push_back(std::move(sd));
    Doc->AllInsts.push_back(std::move(id));
  }
};

struct TFakeHost : IKeyboardHost {
  bool Source = true, Keep = false, C3 = true, HandleVolume = false;
  TKeyZones Zones;
  TPlaySource Play;
  int Starts = 0, VolumeWheels = 0;
  bool LastShift = false;
  std::map<int, QString> Status;
  QString KeyInfo;
  int FirstZone = -2;
  std::unique_ptr<TRender> Engine;

  ~TFakeHost() override {
    if (Engine) Engine->Stop();
  }
  bool HasSource(TKeyboardForm&) override { return Source; }
  TRender* StartSynth(TKeyboardForm&) override {
    if (RenderEngine()) return RenderEngine();
    ++Starts;
    TEngineConfig c;
    c.Output = TOutputKind::Null;
    c.NullBlockLength = 64;
    Engine = TRender::Create(c);
    if (Engine) Engine->SetSource(Play);
    return Engine.get();
  }
  void ShowStatus(TKeyboardForm&, int panel, const QString& text) override { Status[panel] = text; }
  bool KeepNotesPlaying(TKeyboardForm&) override { return Keep; }
  bool MiddleCIsC3(TKeyboardForm&) override { return C3; }
  TKeyZones ZonesForLookup(TKeyboardForm&) override { return Zones; }
  void ShowKeyInfo(TKeyboardForm&, const QString& text, int first) override {
    KeyInfo = text;
    FirstZone = first;
  }
  bool PresetVolumeWheel(TKeyboardForm&, bool shift) override {
    if (!HandleVolume) return false;
    ++VolumeWheels;
    LastShift = shift;
    return true;
  }
  bool Playing(int key) const { return Engine && Engine->IsNotePlaying(key); }
};

}  // namespace zanit::test
