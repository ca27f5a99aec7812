// MIDI input without a port: decoding of short messages into the engine's
// note and controller entries, the engine-start request, the keyboard
// display, the [NONE] port, and the controller names.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "MidiControllers.h"
#include "MidiInProc.h"
#include "MidiInput.h"

using namespace zanit;
using namespace zanit::test;

namespace {

constexpr uint32_t P(int status, int d1, int d2) { return PackMidiMessage(status, d1, d2); }

std::unique_ptr<TRender> StartNull(const TBank& b) {
  TEngineConfig c = NullConfig();
  c.Source = b.Source();
  return TRender::Create(c);
}

// 'D' down, 'H' held by the pedal, '-' released, cut or gone.
char StateOf(TRender& e, int chnl, int key) {
  char s = '-';
  e.InspectSynth([&](const TSynth& syn) {
    for (const EventRec* n : syn.Events())
      if (n->Chnl == chnl && n->Note == key) {
        if (n->WKeyState == TKeyStates::KEY_DOWN) s = 'D';
        if (n->WKeyState == TKeyStates::KEY_HOLD) s = 'H';
      }
  });
  return s;
}

TEST(MidiInProc, DecodesNotesAndControllersAndIgnoresTheRest) {
  struct TCase {
    const char* Name;
    std::vector<uint32_t> Msgs;
    const char* Want;  // key 60 on channels 0, 1, 2
  };
  const TCase cases[] = {
      {"note-on with velocity 0 on channel 3", {P(0x92, 60, 0)}, "DD-"},
      {"note-off", {P(0x81, 60, 64)}, "D-D"},
      {"note-off of another key", {P(0x80, 61, 0)}, "DDD"},
      {"pitch bend", {P(0xE2, 0, 127)}, "DDD"},
      {"program change, pressures, clock", {P(0xC2, 5, 0), P(0xD2, 100, 0), P(0xA2, 60, 0), P(0xF8, 0, 0)}, "DDD"},
      {"data byte with bit 7 set", {P(0x92, 0x80 | 60, 0)}, "DDD"},
      {"hold pedal 64 holds its channel", {P(0xB2, 64, 64), P(0x92, 60, 0), P(0x80, 60, 0)}, "-DH"},
      {"pedal 63 lets only its channel go",
       {P(0xB2, 64, 64), P(0xB0, 64, 127), P(0x92, 60, 0), P(0x80, 60, 0), P(0xB2, 64, 63)},
       "HD-"},
      {"all notes off on any channel cuts all", {P(0xB5, 123, 0)}, "---"},
      {"all sound off", {P(0xB0, 120, 0)}, "---"},
      {"volume is reserved", {P(0xB2, 7, 10)}, "DDD"},
  };
  TBank b;
  for (const TCase& c : cases) {
    auto e = StartNull(b);
    ASSERT_TRUE(e);
    for (int ch = 0; ch < 3; ++ch) ASSERT_GT(MidiInProc(P(0x90 | ch, 60, 100)), 0) << c.Name;
    for (uint32_t m : c.Msgs) EXPECT_EQ(MidiInProc(m), 0) << c.Name;
    const std::string got{StateOf(*e, 0, 60), StateOf(*e, 1, 60), StateOf(*e, 2, 60)};
    EXPECT_EQ(got, c.Want) << c.Name;
    e->InspectSynth([&](const TSynth& s) {
      for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(s.PitchWheel[ch], -1) << c.Name;
        EXPECT_EQ(s.CCHistory[ch][7], -1) << c.Name;
      }
    });
  }
}

TEST(MidiInProc, OnlyFirstChannelMessagesAskForAnEngine) {
  TBank b;
  std::unique_ptr<TRender> e;
  int asked = 0;
  // The GUI would queue the start; creating it right here is the same for
  // the waiting message.
  SetMidiEngineStartRequest([&] {
    ++asked;
    e = StartNull(b);
    return true;
  });
  EXPECT_EQ(MidiInProc(P(0x91, 60, 100)), 0);  // channel 2: dropped
  EXPECT_EQ(MidiInProc(P(0xB1, 1, 100)), 0);
  EXPECT_EQ(MidiInProc(P(0xC0, 1, 0)), 0);
  EXPECT_EQ(MidiInProc(P(0x90, 60, 100), kMidiFromEditors), 0);  // the editors start their own
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(RenderEngine(), nullptr);
  EXPECT_GT(MidiInProc(P(0x90, 60, 100)), 0);
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->IsNotePlaying(60));
  EXPECT_GT(MidiInProc(P(0x90, 62, 100)), 0);
  EXPECT_EQ(asked, 1);
  // A stopped engine is gone for MIDI input: the next note asks again.
  e->Stop();
  EXPECT_EQ(RenderEngine(), nullptr);
  EXPECT_GT(MidiInProc(P(0x90, 64, 100)), 0);
  EXPECT_EQ(asked, 2);
  // A GUI that cannot start one says so: the message is dropped at once.
  e->Stop();
  SetMidiEngineStartRequest([&] {
    ++asked;
    return false;
  });
  EXPECT_EQ(MidiInProc(P(0x90, 60, 100)), 0);
  EXPECT_EQ(asked, 3);
    SetMidiEngineStartRequest(nullptr);
  e.reset();
  EXPECT_EQ(MidiInProc(P(0x90, 60, 100)), 0);
}

TEST(MidiInProc, DeviceNotesAreShownEditorNotesAreNot) {
  TBank b;
  auto e = StartNull(b);
  ASSERT_TRUE(e);
  std::vector<std::array<int, 3>> shown;
  SetMidiNoteDisplay([&](int c, int k, int v) { shown.push_back({c, k, v}); });
  EXPECT_GT(MidiInProc(P(0x93, 60, 90)), 0);
  MidiInProc(P(0xB3, 1, 90));
  MidiInProc(P(0x83, 60, 0));
  EXPECT_GT(MidiInProc(P(0x90, 62, 80), kMidiFromEditors), 0);
  EXPECT_TRUE(e->IsNotePlaying(62));
  MidiInProc(P(0x80, 62, 0), kMidiFromEditors);
  EXPECT_FALSE(e->IsNotePlaying(62));
  SetMidiNoteDisplay(nullptr);
  EXPECT_EQ(shown, (std::vector<std::array<int, 3>>{{3, 60, 90}, {3, 60, 0}}));
}

// With a relay, a device's messages are handed on in their order and not
// played; relayed back, they play and show like a device's, but never wait
// for an engine. The editors' notes are never relayed.
TEST(MidiInProc, RelayTakesTheDevicesMessagesInOrder) {
  TBank b;
  std::vector<uint32_t> relayed;
  int asked = 0;
  SetMidiEngineStartRequest([&] {
    ++asked;
    return true;
  });
  SetMidiDeviceRelay([&](uint32_t m) { relayed.push_back(m); });
  EXPECT_EQ(MidiInProc(P(0x90, 60, 100)), 0);
  EXPECT_EQ(MidiInProc(P(0xB0, 64, 127)), 0);
  EXPECT_EQ(MidiInProc(P(0x80, 60, 0)), 0);
  EXPECT_EQ(MidiInProc(P(0x90, 60, 200)), 0);  // not a message: not relayed
  EXPECT_EQ(relayed, (std::vector<uint32_t>{P(0x90, 60, 100), P(0xB0, 64, 127), P(0x80, 60, 0)}));
  EXPECT_TRUE(MidiMessageWakesEngine(P(0x90, 60, 100)));
  EXPECT_FALSE(MidiMessageWakesEngine(P(0x91, 60, 100)));
  // No engine: a relayed message is dropped at once, without asking.
  EXPECT_EQ(MidiInProc(P(0x90, 60, 100), kMidiRelayed), 0);
  EXPECT_EQ(asked, 0);
  auto e = StartNull(b);
  ASSERT_TRUE(e);
  std::vector<std::array<int, 3>> shown;
  SetMidiNoteDisplay([&](int c, int k, int v) { shown.push_back({c, k, v}); });
  for (uint32_t m : relayed) MidiInProc(m, kMidiRelayed);
  EXPECT_EQ(StateOf(*e, 0, 60), 'H');  // released while the pedal holds it
  EXPECT_EQ(shown, (std::vector<std::array<int, 3>>{{0, 60, 100}, {0, 60, 0}}));
  relayed.clear();
  EXPECT_GT(MidiInProc(P(0x90, 62, 80), kMidiFromEditors), 0);
  EXPECT_TRUE(relayed.empty());
  SetMidiNoteDisplay(nullptr);
  SetMidiDeviceRelay(nullptr);
  SetMidiEngineStartRequest(nullptr);
  EXPECT_GT(MidiInProc(P(0x90, 64, 100)), 0);  // played where it arrives again
}

TEST(MidiInput, NoPortChosenOrAGoneOneOpensNothing) {
  TMidiInput& in = MidiInput();
  std::vector<bool> icons;
  in.SetPortIconDisplay([&](bool open) { icons.push_back(open); });
  for (int port : {-1, 1000}) {
    in.MidiInputPort = port;
    EXPECT_FALSE(in.OpenMidiInPort(true)) << port;
    EXPECT_FALSE(in.IsOpen()) << port;
    EXPECT_EQ(in.OpenPortName(), "") << port;
  }
  in.CloseMidiInPort();
  in.SetPortIconDisplay(nullptr);
  EXPECT_TRUE(icons.empty());
}

TEST(MidiControllers, NamesAndCaptions) {
  const std::pair<int, const char*> cases[] = {
      {0, "#0 Bank Select (coarse)"},  {7, "#7 Volume (coarse)"},         {14, "#14 Undefined"},
      {19, "#19 General Slider 4"},    {31, "#31 Undefined"},             {35, "#35 Control #3 (fine)"},
      {47, "#47 Control #15 (fine)"},  {48, "#48 General Slider 1 (fine)"}, {52, "#52 Control #20 (fine)"},
      {63, "#63 Control #31 (fine)"},  {64, "#64 Hold Pedal"},            {66, "#66 Sustenuto Pedal"},
      {84, "#84 Portamento Control"},  {88, "#88 High Res Vel Prefix"},    {90, "#90 Undefined"},
      {91, "#91 Effects Level"},       {101, "#101 RP (coarse)"},         {119, "#119 Undefined"},
      {120, "#120 All Sound Off"},     {127, "#127 Poly Operation"},
  };
  for (auto [n, want] : cases) EXPECT_EQ(MidiControllerCaption(n), want);
  for (int n = 0; n < 128; ++n) EXPECT_STRNE(MidiControllerName(n), "") << n;
  EXPECT_EQ(MidiControllerCaption(-1), "");
  EXPECT_EQ(MidiControllerCaption(128), "");
}

}  // namespace
