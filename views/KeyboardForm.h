#pragma once
// The on-screen keyboard: a 128-key picture that plays the current preset
// or instrument with the mouse or the PC keys, marks the selected zone's key
// range and root key, and tells which zones answer the key under the mouse.
// It knows the main window only through IKeyboardHost.
#include <QWidget>
#include <array>
#include <bitset>
#include <cstdint>

#include "KeyboardRules.h"

class QMenu;
class QAction;

namespace zanit {

class TRender;
class TKeyboardForm;

// The zones looked up under the pointer: a preset's layers or an
// instrument's splits (at most one of the two set).
struct TKeyZones {
  const RPresetData* Preset = nullptr;
  const RInstData* Instrument = nullptr;
};

// What a keyboard needs from the window that holds it. Every call comes on
// the GUI thread.
class IKeyboardHost {
 public:
  virtual ~IKeyboardHost() = default;
  // Re-validates the current preset (layers keyboard) or instrument (splits
  // keyboard); false when there is nothing to play.
  virtual bool HasSource(TKeyboardForm& kb) = 0;
  // Called for every note the keyboard starts: the running engine, set to
  // play this keyboard's preset or instrument, or a new one started for it
  // (none when none is being started already). Null when none is available.
  virtual TRender* StartSynth(TKeyboardForm& kb) = 0;
  // Writes a panel of the main window's status bar.
  virtual void ShowStatus(TKeyboardForm& kb, int panel, const QString& text);
  // The splits page is shown and its "Keep notes playing" is checked.
  virtual bool KeepNotesPlaying(TKeyboardForm& kb);
  // The "Middle C is C3" menu item (default: the "Options"/"Middle C" setting).
  virtual bool MiddleCIsC3(TKeyboardForm& kb);
  // The zones to list under the pointer: the layers page's preset while its
  // grid is visible, the splits page's instrument; none for no lookup.
  virtual TKeyZones ZonesForLookup(TKeyboardForm& kb);
  // Shows a lookup in the zone grid's stKeyInfo. `firstZone` is the first
  // matching zone (-1 for none): the splits page selects it when "Select
  // split from keyboard (note and velocity)" is checked.
  virtual void ShowKeyInfo(TKeyboardForm& kb, const QString& text, int firstZone);
  // Ctrl+wheel: moves the preset volume control by +1 (or -10 with Shift)
  // when the layers page is shown. False when not handled.
  virtual bool PresetVolumeWheel(TKeyboardForm& kb, bool shift);
};

class TKeyboardForm : public QWidget {
  Q_OBJECT

 public:
  // `host` must outlive the keyboard.
  explicit TKeyboardForm(IKeyboardHost* host, QWidget* parent = nullptr);
  ~TKeyboardForm() override;

  // --- state, as the grids and the main window read and set it ---
  uint8_t LiveNote = 255;                 // key last played or hovered; 255 none
  int32_t kVelocity = kInitialVelocity;   // velocity of mouse notes, 1..127
  int16_t LiveOctave = kInitialLiveOctave;  // added to the PC key notes
  int32_t PCKey = 0;                      // tag (36..51) of the PC key last pressed and held
  std::bitset<128> PCKeys;                // keys started from the PC keys, not yet released
  bool KeyPressed = false;                // a mouse button is down on the keyboard
  bool isBlack = false;                   // the current key is a black key
  int32_t aKeylo = 0, aKeyHi = 0, aRootkey = 0;  // the region last drawn

  // Marks the key range Keylo..KeyHi and the root key on a clean picture.
  // Keylo = KeyHi = 0 clears the range; Rootkey <= 0 draws no root mark;
  // Rootkey -2 draws the range in purple.
  void DrawRegion(int Keylo, int KeyHi, int Rootkey);
  // Shows LiveNote pressed.
  void ShowKeyDown();
  // Re-reads the middle C naming from the host and relabels the octaves.
  void SetMiddleC();
  // The octave menu items and digit keys: LiveOctave := offset.
  void SetOctave(int liveOctave);
  // Re-reads the "Keyboard" settings (also done when the mouse enters).
  void ReadSettings();
  const TKeyboardSettings& Settings() const { return settings_; }
  // The menu options: change and store a setting.
  void SetVelocityControl(TVelocityControl v);
  void SetShowHint(bool on);

  // The key and velocity a mouse press at `p` plays with the current
  // settings (the velocity is kVelocity with the mouse wheel control).
  TKeyHit HitTest(QPoint p) const;
  int VelocityAtPoint(QPoint p) const;
  // True while PC key `letter` (e.g. 'E') is held on this keyboard.
  bool HoldsPCKey(char letter) const;
  // The note a held PC key plays, -1 when it is not held.
  int PCKeyNote(int index) const { return pcNote_[static_cast<size_t>(index)]; }
  // Keys currently drawn pressed.
  std::bitset<128> KeysShownDown() const;
  // Marks and labels as painted at the current size.
  TRegionMarks RegionMarks() const;
  std::vector<TOctaveLabel> Labels() const;
  // The context menu (velocity control, "Show hint", notes and octaves);
  // its actions are named "actVelocityVertical", "actVelocityWheel",
  // "actShowHint", "actNote36".."actNote51", "actOctave1".."actOctave9".
  QMenu* ContextMenu() const { return menu_; }

 public slots:
  // A note from the MIDI input, shown pressed or released. Connect with a
  // queued connection: it must run on the GUI thread.
  void NoteFromOutside(int key, bool on);
  // The engine stopped: forgets the MIDI input's keys (their releases may
  // never come) and the marks of notes that were kept sounding.
  void EngineStopped();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool event(QEvent* e) override;

 private:
  // Plays a note on `r`; a note that reaches a ROM sample says so in the
  // status bar.
  void PlayNote(TRender* r, int note, int vel);
  TRender* Engine() const;
  void Hover(QPoint p);
  void PCKeyDown(int index);
  void PCKeyUp(int index);
  void ReleaseAllPCKeys();
  // The mouse note ends (button up, or its release went elsewhere).
  void EndMouseNote();
  void BuildMenu();
  void SyncMenu();
  void ApplyHint();
  int PCIndexOf(const QKeyEvent* e) const;

  IKeyboardHost* host_;
  TKeyboardSettings settings_;
  bool middleCIsC3_ = true;
  std::bitset<128> shownDown_;    // ShowKeyDown marks, cleared by a clean redraw
  std::bitset<128> outsideDown_;  // notes held on the MIDI input
  std::array<int, kNumPCKeys> pcNote_;
  QMenu* menu_ = nullptr;
};

}  // namespace zanit
