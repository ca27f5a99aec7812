#include "KeyboardForm.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "ConfigStore.h"
#include "Render.h"

namespace zanit {

// --- host defaults ---

void IKeyboardHost::ShowStatus(TKeyboardForm&, int, const QString&) {}
bool IKeyboardHost::KeepNotesPlaying(TKeyboardForm&) { return false; }
bool IKeyboardHost::MiddleCIsC3(TKeyboardForm&) { return ConfigStore().ReadBool("Options", "Middle C", true); }
// Both pointers are null here, so with this default Hover skips its zone lookup.
TKeyZones IKeyboardHost::ZonesForLookup(TKeyboardForm&) { return {}; }
void IKeyboardHost::ShowKeyInfo(TKeyboardForm&, const QString&, int) {}
bool IKeyboardHost::PresetVolumeWheel(TKeyboardForm&, bool) { return false; }

namespace {

// Runs parallel to kPCKeyLetters: entry i names the note of tag kFirstPCKeyTag + i, so both must
// keep the same order and length.
const char* const kNoteMenuNames[kNumPCKeys] = {"C",  "C#", "D",  "D#", "E",  "F",  "F#",  "G",
                                                "G#", "A",  "A#", "B",  "C'", "C'#", "D'", "D'#"};
// How long a note chosen from the menu sounds: it has no key to release.
constexpr int kMenuNoteMs = 400;

bool PlayButton(Qt::MouseButton b) { return b == Qt::LeftButton || b == Qt::MiddleButton; }

}  // namespace

// The order matters: ReadSettings ends in SyncMenu, which can only set check marks on actions
// BuildMenu has made. SetMiddleC already calls the host, so the host must be ready to answer
// during construction. pcNote_ has no initializer and must be filled with -1, since 0 would count
// as a held note.
TKeyboardForm::TKeyboardForm(IKeyboardHost* host, QWidget* parent) : QWidget(parent), host_(host) {
  pcNote_.fill(-1);
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setMinimumSize(300, 40);
  setAttribute(Qt::WA_OpaquePaintEvent);
  BuildMenu();
  ReadSettings();
  SetMiddleC();
}

TKeyboardForm::~TKeyboardForm() = default;

// Returns the engine only while it runs and is not stopping, and never starts one. Releases and
// glissando use this; a new note goes through the host's StartSynth instead.
TRender* TKeyboardForm::Engine() const {
  TRender* e = RenderEngine();
  return e && e->EngineRunning() && !e->StopFlag() ? e : nullptr;
}

// --- settings and menu ---

void TKeyboardForm::ReadSettings() {
  settings_ = ReadKeyboardSettings();
  ApplyHint();
  SyncMenu();
}

// Stored at once, so that another keyboard picks the choice up at its next ReadSettings.
void TKeyboardForm::SetVelocityControl(TVelocityControl v) {
  settings_.VelocityControl = v;
  WriteVelocityControl(v);
  SyncMenu();
}

void TKeyboardForm::SetShowHint(bool on) {
  settings_.ShowHint = on;
  WriteShowHint(on);
  ApplyHint();
  SyncMenu();
}

void TKeyboardForm::ApplyHint() {
  setToolTip(settings_.ShowHint ? QString::fromLatin1(kKeyboardHint).replace("\r\n", "\n") : QString());
}

// The object names are the link to SyncMenu, which finds each action by name. The handlers use
// triggered, which setChecked does not emit, so syncing the check marks never writes a setting
// back.
void TKeyboardForm::BuildMenu() {
  menu_ = new QMenu(this);
  auto* vel = new QActionGroup(menu_);
  auto add = [&](const char* name, const QString& text) {
    QAction* a = menu_->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  QAction* vert = add("actVelocityVertical", "Use vertical position to set velocity");
  QAction* wheel = add("actVelocityWheel", "Use mouse wheel to set velocity");
  for (QAction* a : {vert, wheel}) {
    a->setCheckable(true);
    vel->addAction(a);
  }
  connect(vert, &QAction::triggered, this, [this] { SetVelocityControl(TVelocityControl::VerticalPosition); });
  connect(wheel, &QAction::triggered, this, [this] { SetVelocityControl(TVelocityControl::MouseWheel); });
  QAction* hint = add("actShowHint", "Show hint");
  hint->setCheckable(true);
  connect(hint, &QAction::triggered, this, [this](bool on) { SetShowHint(on); });

  // The letters are handled as keys by the keyboard itself; the menu names
  // them so the user can find them.
  menu_->addSeparator();
  for (int i = 0; i < kNumPCKeys; ++i) {
    const int tag = kFirstPCKeyTag + i;
    const QString name = QStringLiteral("actNote%1").arg(tag);
    QAction* a = add(name.toLatin1().constData(),
                     QStringLiteral("Note %1\t%2").arg(QString::fromLatin1(kNoteMenuNames[i])).arg(kPCKeyLetters[i]));
    // A menu note borrows the PC key path: it is pressed, then released by a timer. A key that is
    // already held is left alone, and the release is skipped if the note has ended meanwhile.
    // Passing this as context drops the timer when the keyboard is destroyed.
    connect(a, &QAction::triggered, this, [this, i] {
      if (pcNote_[static_cast<size_t>(i)] >= 0) return;
      PCKeyDown(i);
      QTimer::singleShot(kMenuNoteMs, this, [this, i] {
        if (pcNote_[static_cast<size_t>(i)] >= 0) PCKeyUp(i);
      });
    });
  }
  menu_->addSeparator();
  auto* oct = new QActionGroup(menu_);
  for (int i = 0; i < 9; ++i) {
    const QString name = QStringLiteral("actOctave%1").arg(i + 1);
    QAction* a = add(name.toLatin1().constData(), QStringLiteral("Octave %1\t%1").arg(i + 1));
    a->setCheckable(true);
    oct->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { SetOctave(kOctaveOffsets[i]); });
  }
}

// Copies the settings and LiveOctave into the check marks. An offset that is not in kOctaveOffsets
// leaves every octave item unchecked; an offset of 12 checks "actOctave4".
void TKeyboardForm::SyncMenu() {
  if (!menu_) return;
  auto find = [&](const QString& n) { return menu_->findChild<QAction*>(n); };
  find("actVelocityVertical")->setChecked(settings_.VelocityControl == TVelocityControl::VerticalPosition);
  find("actVelocityWheel")->setChecked(settings_.VelocityControl == TVelocityControl::MouseWheel);
  find("actShowHint")->setChecked(settings_.ShowHint);
  for (int i = 0; i < 9; ++i) find(QStringLiteral("actOctave%1").arg(i + 1))->setChecked(kOctaveOffsets[i] == LiveOctave);
}

void TKeyboardForm::contextMenuEvent(QContextMenuEvent* e) {
  // The menu takes the button's release: a held mouse note ends here.
  EndMouseNote();
  ReadSettings();
  menu_->popup(e->globalPos());
  e->accept();
}

// --- drawing state ---

void TKeyboardForm::DrawRegion(int Keylo, int KeyHi, int Rootkey) {
  // Remembered even while hidden, so the keyboard shows it when it appears.
  aKeylo = Keylo;
  aKeyHi = KeyHi;
  aRootkey = Rootkey;
  // Only the marks set by ShowKeyDown go. Held PC keys and MIDI keys have sets of their own and
  // stay drawn.
  shownDown_.reset();
  update();
}

void TKeyboardForm::ShowKeyDown() {
  // LiveNote may be 255 for none, and bitset::set throws for a position of 128 or more.
  if (LiveNote >= 128) return;
  shownDown_.set(LiveNote);
  update();
}

void TKeyboardForm::SetMiddleC() {
  middleCIsC3_ = host_->MiddleCIsC3(*this);
  update();
}

void TKeyboardForm::SetOctave(int liveOctave) {
  LiveOctave = static_cast<int16_t>(liveOctave);
  // A key held with the mouse plays on and stays the current note: the next
  // move on it must not start it again.
  if (!KeyPressed) LiveNote = 0;
  SyncMenu();
  DrawRegion(aKeylo, aKeyHi, aRootkey);
  if (KeyPressed) ShowKeyDown();
}

void TKeyboardForm::EngineStopped() {
  outsideDown_.reset();
  // Notes kept sounding after their key came up ("Keep notes playing") end
  // with the engine; only the keys still held stay marked.
  std::bitset<128> held;
  for (int n : pcNote_)
    if (n >= 0) held.set(static_cast<size_t>(n));
  if (KeyPressed && LiveNote < 128) held.set(LiveNote);
  PCKeys &= held;
  shownDown_ &= held;
  update();
}

// Since the sets are joined rather than shared, a key held from two sources stays drawn until both
// have let go.
std::bitset<128> TKeyboardForm::KeysShownDown() const { return shownDown_ | PCKeys | outsideDown_; }

TRegionMarks TKeyboardForm::RegionMarks() const {
  return ComputeRegionMarks(aKeylo, aKeyHi, aRootkey, LiveOctave, width(), height());
}

std::vector<TOctaveLabel> TKeyboardForm::Labels() const { return OctaveLabels(middleCIsC3_, width()); }

// Keys outside 0..127 are dropped before they can index the set. A release leaves LiveNote as it
// is.
void TKeyboardForm::NoteFromOutside(int key, bool on) {
  if (key < 0 || key > 127) return;
  if (on) LiveNote = static_cast<uint8_t>(key);
  outsideDown_.set(static_cast<size_t>(key), on);
  update();
}

// --- hit tests and hover ---

TKeyHit TKeyboardForm::HitTest(QPoint p) const { return KeyAt(p.x(), p.y(), width(), height()); }

// With wheel control the velocity is a running value kept in kVelocity; otherwise it is worked out
// afresh from the height of the point within the key.
int TKeyboardForm::VelocityAtPoint(QPoint p) const {
  if (settings_.VelocityControl == TVelocityControl::MouseWheel) return kVelocity;
  return VelocityAt(HitTest(p), p.y(), height());
}

void TKeyboardForm::Hover(QPoint p) {
  const TKeyHit hit = HitTest(p);
  kVelocity = VelocityAtPoint(p);
  isBlack = hit.Black;
  host_->ShowStatus(*this, 1, QString::fromStdString(HoverStatusText(hit.Key, kVelocity, LiveOctave)));
  // With no button down LiveNote simply follows the pointer. With one down it changes only when
  // the pointer reaches another key and an engine runs, so moving within a key does not strike it
  // again.
  if (!KeyPressed) {
    LiveNote = static_cast<uint8_t>(hit.Key);
  } else if (TRender* e = Engine(); e && hit.Key != LiveNote) {
    // Glissando: the note follows the pointer.
    if (LiveNote < 128) shownDown_.reset(LiveNote);
    // The old key's mark had to be cleared before LiveNote is overwritten. AllLiveKeysOff comes
    // before PlayNote so that it cannot cut off the new note.
    LiveNote = static_cast<uint8_t>(hit.Key);
    ShowKeyDown();
    e->AllLiveKeysOff(false);
    PlayNote(e, LiveNote, kVelocity);
  }
  const TKeyZones z = host_->ZonesForLookup(*this);
  // If both were set the instrument would win. An empty result still updates the text and passes
  // -1 as the first zone.
  if ((z.Preset || z.Instrument) && LiveNote < 128) {
    const std::vector<int> zones =
        z.Instrument ? ZonesAtKey(z.Instrument, LiveNote, kVelocity) : ZonesAtKey(z.Preset, LiveNote, kVelocity);
    const std::string text = KeyInfoText(LiveNote, kVelocity, middleCIsC3_, z.Instrument != nullptr, zones);
    host_->ShowKeyInfo(*this, QString::fromStdString(text), zones.empty() ? -1 : zones.front());
  }
}

// The zone lookup here serves only the status message; the note is sent to the engine whatever it
// finds.
void TKeyboardForm::PlayNote(TRender* r, int note, int vel) {
  r->PlayOneNote(note, vel);
  const TKeyZones z = host_->ZonesForLookup(*this);
  if (KeyPlaysRomSample(z.Preset, z.Instrument, note, vel)) host_->ShowStatus(*this, 0, "ROM samples!");
}

// --- mouse ---

void TKeyboardForm::mouseMoveEvent(QMouseEvent* e) { Hover(e->position().toPoint()); }

void TKeyboardForm::mousePressEvent(QMouseEvent* e) {
  if (!PlayButton(e->button())) return QWidget::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  // A second play button pressed during a note is ignored.
  if (KeyPressed) return;
  // The key under the pointer, even when no move came before the press.
  Hover(e->position().toPoint());
  // Set only after Hover, which would otherwise treat the press as a glissando and might leave
  // LiveNote on the previous key.
  KeyPressed = true;
  ShowKeyDown();
  // With nothing to play, the key is still drawn pressed until the button comes up.
  if (!host_->HasSource(*this)) return;
  // Also with an engine running: it is pointed at what this keyboard plays.
  TRender* r = host_->StartSynth(*this);
  if (r && LiveNote < 128) PlayNote(r, LiveNote, kVelocity);
}

void TKeyboardForm::mouseReleaseEvent(QMouseEvent* e) {
  if (!PlayButton(e->button())) return QWidget::mouseReleaseEvent(e);
  EndMouseNote();
}

// Reached from button release, the context menu and focus loss. A repeated call does nothing, as
// KeyPressed is already false. With "Keep notes playing" both the sound and the mark stay, and
// only the button state is cleared.
void TKeyboardForm::EndMouseNote() {
  if (KeyPressed && !host_->KeepNotesPlaying(*this)) {
    if (TRender* r = Engine()) r->AllLiveKeysOff(false);
    if (LiveNote < 128) shownDown_.reset(LiveNote);
    update();
  }
  KeyPressed = false;
}

void TKeyboardForm::wheelEvent(QWheelEvent* e) {
  e->accept();
  if ((e->modifiers() & Qt::ControlModifier) &&
      host_->PresetVolumeWheel(*this, (e->modifiers() & Qt::ShiftModifier) != 0))
    return;
  // Reached with Ctrl too, when the host did not take the wheel for the preset volume.
  if (settings_.VelocityControl != TVelocityControl::MouseWheel) return;
  // Some systems turn a wheel with Shift into a horizontal one.
  const int d = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
  // One step per event whatever the wheel's delta, held within 1..127. The Hover below keeps the
  // new value, because VelocityAtPoint returns kVelocity in this mode.
  if (d < 0 && kVelocity > 1) --kVelocity;
  if (d > 0 && kVelocity < 127) ++kVelocity;
  Hover(e->position().toPoint());
}

void TKeyboardForm::enterEvent(QEnterEvent* e) {
  ReadSettings();
  QWidget::enterEvent(e);
}

void TKeyboardForm::leaveEvent(QEvent* e) {
  // Panel 0 is where PlayNote reports ROM samples; the key text in panel 1 stays.
  host_->ShowStatus(*this, 0, QString());
  QWidget::leaveEvent(e);
}

// --- PC keys ---

int TKeyboardForm::PCIndexOf(const QKeyEvent* e) const {
  // Shift is not tested, so Shift with a letter still plays. Key_S becomes 'S' and then index 2;
  // letters without a note give -1.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return -1;
  const int k = e->key();
  if (k < Qt::Key_A || k > Qt::Key_Z) return -1;
  return PCKeyIndex(static_cast<char>('A' + (k - Qt::Key_A)));
}

// Turns digits 1 to 9 into indexes 0 to 8 of kOctaveOffsets, so 3 selects offset 0. Any other key
// gives -1.
static int OctaveDigitOf(const QKeyEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return -1;
  return e->key() >= Qt::Key_1 && e->key() <= Qt::Key_9 ? e->key() - Qt::Key_1 : -1;
}

bool TKeyboardForm::event(QEvent* e) {
  // The keys the keyboard plays come here before any shortcut of the window.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Accepting the override makes Qt deliver the key as an ordinary press instead of firing a
    // shortcut.
    if (PCIndexOf(k) >= 0 || OctaveDigitOf(k) >= 0) {
      e->accept();
      return true;
    }
  }
  return QWidget::event(e);
}

void TKeyboardForm::keyPressEvent(QKeyEvent* e) {
  if (const int i = PCIndexOf(e); i >= 0) {
    // Auto-repeats are accepted but start nothing, which also keeps them from reaching the parent.
    if (!e->isAutoRepeat()) PCKeyDown(i);
    return e->accept();
  }
  if (const int d = OctaveDigitOf(e); d >= 0) {
    SetOctave(kOctaveOffsets[d]);
    return e->accept();
  }
  QWidget::keyPressEvent(e);
}

void TKeyboardForm::keyReleaseEvent(QKeyEvent* e) {
  // A held key ends whatever modifier is down when it comes up (Ctrl+S
  // pressed while S is held must not leave S's note hanging).
  const int k = e->key();
  const int held = k >= Qt::Key_A && k <= Qt::Key_Z ? PCKeyIndex(static_cast<char>('A' + (k - Qt::Key_A))) : -1;
  if (held >= 0 && pcNote_[static_cast<size_t>(held)] >= 0) {
    if (!e->isAutoRepeat()) PCKeyUp(held);
    return e->accept();
  }
  // Gets here when the key started no note. PCKeyUp must still run to clear PCKey, or the next
  // press of that key would be taken for a repeat.
  if (const int i = PCIndexOf(e); i >= 0) {
    if (!e->isAutoRepeat()) PCKeyUp(i);
    return e->accept();
  }
  QWidget::keyReleaseEvent(e);
}

void TKeyboardForm::focusOutEvent(QFocusEvent* e) {
  // Key and button releases no longer reach this keyboard: end the held
  // notes now.
  ReleaseAllPCKeys();
  EndMouseNote();
  QWidget::focusOutEvent(e);
}

bool TKeyboardForm::HoldsPCKey(char letter) const {
  const int i = PCKeyIndex(letter);
  return i >= 0 && pcNote_[static_cast<size_t>(i)] >= 0;
}

// The note is the key's tag plus LiveOctave: 'E' has index 3 and tag 39, so with LiveOctave 12 it
// plays 51. A sum outside 0..127 plays nothing and leaves pcNote_ at -1.
void TKeyboardForm::PCKeyDown(int index) {
  const int tag = kFirstPCKeyTag + index;
  if (tag == PCKey || pcNote_[static_cast<size_t>(index)] >= 0) return;  // key repeat
  LiveNote = static_cast<uint8_t>(tag);
  PCKey = tag;
  isBlack = isBlackKey(tag);
  DrawRegion(aKeylo, aKeyHi, aRootkey);
  const int note = tag + LiveOctave;
  if (note < 0 || note > 127) return;
  LiveNote = static_cast<uint8_t>(note);
  PCKeys.set(static_cast<size_t>(note));
  // Each key remembers its own note: an octave change while it is held
  // must not leave the note hanging.
  pcNote_[static_cast<size_t>(index)] = note;
  // The mark and pcNote_ are already set, so a silent key is drawn pressed and its release still
  // cleans up.
  if (!host_->HasSource(*this)) return;
  TRender* r = host_->StartSynth(*this);
  if (!r) return;
  PlayNote(r, note, kPCKeyVelocity);
  ShowKeyDown();
}

void TKeyboardForm::PCKeyUp(int index) {
  const int tag = kFirstPCKeyTag + index;
  if (PCKey == tag) PCKey = 0;
  const int note = pcNote_[static_cast<size_t>(index)];
  // Cleared before the search for a shared note below, so that the key does not find itself.
  pcNote_[static_cast<size_t>(index)] = -1;
  if (note < 0) return;
  TRender* r = Engine();
  // With "Keep notes playing" the note sounds on and stays marked.
  if (r && host_->KeepNotesPlaying(*this)) return;
  bool sharedNote = false;  // another held key plays the same note
  // Two keys can meet on one note after an octave change: A held at LiveOctave 12 and K pressed at
  // 0 both give 48. The note ends with the last of them.
  for (int n : pcNote_) sharedNote |= n == note;
  if (!sharedNote) PCKeys.reset(static_cast<size_t>(note));
  if (!r) return update();
  DrawRegion(aKeylo, aKeyHi, aRootkey);
  // The released key ends its own note, not the latest one.
  if (!sharedNote) r->KeyOff(note);
  // Drops the marks of notes the engine no longer plays, including kept ones that have since
  // ended. LiveNote ends up as the highest note still playing.
  for (int k = 0; k < 128; ++k) {
    if (!PCKeys.test(static_cast<size_t>(k))) continue;
    if (r->IsNotePlaying(k))
      LiveNote = static_cast<uint8_t>(k);
    else
      PCKeys.reset(static_cast<size_t>(k));
  }
  update();
}

void TKeyboardForm::ReleaseAllPCKeys() {
  for (int i = 0; i < kNumPCKeys; ++i)
    if (pcNote_[static_cast<size_t>(i)] >= 0) PCKeyUp(i);
}

// --- painting ---

void TKeyboardForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int W = width(), H = height();
  const std::bitset<128> down = KeysShownDown();
  const QColor pressedWhite(150, 190, 235), pressedBlack(40, 80, 150);

  p.fillRect(rect(), Qt::white);
  // White keys, each with a dark line on its right edge.
  for (int n = 0; n < kNumWhiteKeys; ++n) {
    double l, r;
    WhiteKeySpan(n, W, l, r);
    const QRectF key(l, 0, r - l, H);
    if (down.test(static_cast<size_t>(GetWhiteKey(n)))) p.fillRect(key, pressedWhite);
    p.setPen(QColor(90, 90, 90));
    p.drawLine(QPointF(r, 0), QPointF(r, H));
  }
  // Octave labels along the bottom.
  QFont f = font();
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(QColor(110, 110, 110));
  for (const TOctaveLabel& l : Labels()) p.drawText(QRect(l.X, H - 15, 24, 12), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(l.Text));
  // Black keys: exactly the pixel columns x the hit test gives them, those
  // strictly inside their span.
  const int bh = BlackKeyHeight(H);
  for (int k = 0; k < 128; ++k) {
    double l, r;
    if (!BlackKeySpan(k, W, l, r)) continue;
    const int x0 = static_cast<int>(std::floor(l)) + 1, x1 = static_cast<int>(std::ceil(r));  // x0 .. x1 - 1
    if (x1 <= x0) continue;
    p.fillRect(QRect(x0, 0, x1 - x0, bh), down.test(static_cast<size_t>(k)) ? pressedBlack : QColor(20, 20, 20));
    if (x1 - x0 > 2) p.fillRect(QRect(x0 + 1, bh - 4, x1 - x0 - 2, 3), QColor(70, 70, 70));  // a little bevel
  }
  p.setPen(QColor(60, 60, 60));
  p.drawRect(rect().adjusted(0, 0, -1, -1));

  const TRegionMarks m = RegionMarks();
  p.setRenderHint(QPainter::Antialiasing, false);
  if (m.HasRange) {
    p.setPen(QPen(m.Purple ? QColor(128, 0, 128) : Qt::red, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(m.X0 + 1, 1, std::max(0, m.X1 - m.X0 - 2), std::max(0, m.Height - 2)));
  }
  if (m.HasRoot) {
    const int x = m.RootX, y = m.RootY;
    const QPoint diamond[4] = {{x - 2, y - 6}, {x, y - 4}, {x + 2, y - 6}, {x, y - 8}};
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(m.RootBlack ? QColor(Qt::yellow) : QColor(0, 170, 0));
    p.drawPolygon(diamond, 4);
  }
  p.setPen(QPen(QColor(128, 0, 128), 3, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(m.BarX0, m.BarY, m.BarX1, m.BarY);
}

}  // namespace zanit
