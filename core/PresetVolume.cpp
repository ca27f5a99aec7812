// Pending preset attenuation: a volume change in dB that the user set for a
// whole preset, folded into its layers' initialAttenuation before writing.
#include "Sf2Writer.h"
#include "UserIO.h"

namespace zanit {

namespace {

// ApplyOne reads layer 0 without checking that it exists, so a preset without layers must never
// count as pending.
bool HasPendingVolume(const RPresetData& pd) { return pd.numLayers() > 0 && pd.PresetVolume != 0; }

int Clamp48(int amount) {
  GetAmountWithinLimits(gInitialAttenuation, amount);
  return amount;
}

// An amount equal to the generator's default is stored as undefined, so CountDefined leaves it
// out. The cast through int16_t keeps the sign: -30 is held as 65506.
void SetAttenuation(RGenValue& slot, int amount) {
  slot.Amount = static_cast<uint16_t>(static_cast<int16_t>(amount));
  slot.Defined = amount != GenTable[gInitialAttenuation].Default;
}

void ApplyOne(RPresetData& pd) {
  TSf2Riff* doc = pd.Sf2;
  const int d = -10 * pd.PresetVolume;  // centibels; more volume is less attenuation
  const int def = GenTable[gInitialAttenuation].Default;
  auto& layers = pd.Layers;
  RGenValue& global = layers[0].Gens[gInitialAttenuation];
  bool anyLayer = false;
  for (size_t l = 1; l < layers.size(); ++l) anyLayer = anyLayer || layers[l].Gens[gInitialAttenuation].Defined;

  if (global.Defined) {
    SetAttenuation(global, Clamp48(global.sAmount() + d));
    const int g = global.sAmount();
    for (size_t l = 1; l < layers.size(); ++l) {
      RGenValue& s = layers[l].Gens[gInitialAttenuation];
      if (!s.Defined) continue;
      // A layer's own value replaces the global one: it goes only when it
      // says the same, and stays defined at 0 beside another global value.
      const int v = s.sAmount() + d;
      if (v == g) {
        SetAttenuation(s, def);
      } else {
        s.Amount = static_cast<uint16_t>(static_cast<int16_t>(Clamp48(v)));
        s.Defined = true;
      }
    }
  } else if (!anyLayer) {
    // Not defined: no attenuation, whatever an erased slot kept in store.
    SetAttenuation(global, Clamp48(def + d));
  } else {
    for (size_t l = 1; l < layers.size(); ++l) {
      RGenValue& s = layers[l].Gens[gInitialAttenuation];
      if (s.Defined) {
        SetAttenuation(s, Clamp48(s.sAmount() + d));
      } else {
        s.Defined = true;
        s.Amount = static_cast<uint16_t>(static_cast<int16_t>(d));
      }
    }
  }
  for (auto& L : layers) L.numGens = CountDefined(L.Gens);
  pd.PresetVolume = 0;
  pd.PChanged = true;
  if (doc) doc->FChanged = true;
}

}  // namespace

bool ApplyPresetVolume(RPresetData& PD) {
  if (!HasPendingVolume(PD)) return false;
  ApplyOne(PD);
  return true;
}

// Returns false only when the user cancels. With All false nothing is asked, and a preset that is
// not found still gives true.
bool ApplyPresetVolume(TSf2Riff& Sf2, bool All, int Bank, int Preset) {
  if (!All) {
    for (auto& pd : Sf2.AllPresets)
      if (pd->Bank == Bank && pd->Preset == Preset) {
        if (HasPendingVolume(*pd)) ApplyOne(*pd);
        return true;
      }
    return true;
  }
  int count = 0;
  for (auto& pd : Sf2.AllPresets) count += HasPendingVolume(*pd) ? 1 : 0;
  if (count == 0) return true;
  const TAnswer a = UserIO().Ask("There are " + std::to_string(count) +
                                     " Presets for which you have defined an Attenuation value but not yet applied."
                                     "Do it now? If not then the values will be lost!",
                                 btnYes | btnNo | btnCancel);
  if (a == TAnswer::Cancel) return false;
  if (a != TAnswer::Yes) return true;
  for (auto& pd : Sf2.AllPresets)
    if (HasPendingVolume(*pd)) ApplyOne(*pd);
  return true;
}

}  // namespace zanit
