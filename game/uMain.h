// The main form: the alphabet board in one image control, the menu, and every key press of the
// window turned into a board character and its sound. Full screen on request, and child mode:
// full screen, no menu, no cursor until the mouse moves, and the keyboard held until a grown-up
// types the chord that leaves it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <cstdint>

#include "controls/uDForm.h"
#include "controls/uDImage.h"
#include "game/uBoard.h"
#include "game/uChildMode.h"
#include "game/uLetterTable.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;

class TfMain : public TDForm {
  Q_OBJECT

 public:
  TfMain();
  ~TfMain() override;

  TDImage* DImage = nullptr;
  QMenu* File1 = nullptr;
  QMenu* Options1 = nullptr;
  QAction* HideMainMenu1 = nullptr;
  QAction* FullScreen1 = nullptr;
  QAction* ChildMode1 = nullptr;
  QMenu* Help1 = nullptr;

  // Maps a virtual-key code to a board character: plays its sound, shows it if it changed.
  void KeyPressed(std::uint8_t Key);
  void HideMainMenu1Click();
  void RWOptions(bool Save);

  // The menu's full-screen choice; child mode is full screen whatever it says.
  bool FullScreenChosen() const { return FFullScreenChosen; }
  void SetFullScreenChosen(bool Value);
  bool ChildMode() const { return FChildMode; }
  void SetChildMode(bool Value);
  // The keyboard is held (child mode, the window shown, no other window of ours open).
  bool KeyboardGrabbed() const { return FGrabbed; }
  // The hint that names the way out, shown for a few seconds when child mode starts; made the
  // first time it is needed.
  const QLabel* ChordHint() const { return FChordHint; }
  const QTimer& ChordHintTimer() const { return FChordHintTimer; }
  void HideChordHint();
  bool CursorHidden() const { return FCursorHidden; }

  unsigned char CurrentChar() const { return FCurrentChar; }
  const TLetterTable& Words() const { return FWords; }
  const TPictureCache& Pictures() const { return FPictures; }
  // Key presses handled since creation (a held key's repeats not counted).
  std::uint64_t KeyCount() const { return FKeyCount; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void setVisible(bool Visible) override;

 private:
  void FormCreate();
  void FormDestroy();
  void FormResize();
  void DImageFill();
  void FreePictures();
  bool IsKeyRepeat(const QKeyEvent& Key) const;
  void HandleKey(const QKeyEvent& Key);
  // Full screen, menu, cursor and keyboard grab as the two choices ask.
  void ApplyScreenMode();
  void EnterFullScreen();
  void UpdateKeyboardGrab();
  void KeyboardAnswerChanged();
  void BelongToTheBoard(QWidget& Window);
  bool OtherWindowShown() const;
  void SetCursorHidden(bool Hidden);
  void PlaceChordHint();

  unsigned char FCurrentChar = 0;
  TPictureCache FPictures;
  TLetterTable FWords;
  std::uint64_t FKeyCount = 0;
  // The last key let go, to know a repeat's release-and-press pair.
  int FReleasedKey = 0;
  std::uint32_t FReleasedScanCode = 0;
  std::uint64_t FReleaseTime = 0;

  bool FFullScreenChosen = false;
  bool FChildMode = false;
  bool FGrabbed = false;
  bool FGrabAsked = false;  // asked for and not given back, granted or not
  // A desktop that never lets the keyboard be held is named once.
  bool FToldKeyboardNotHeld = false;
  bool FCursorHidden = false;
  // Where the mouse was when the cursor went, so that only a real move brings it back.
  QPoint FHiddenAt;
  TLeaveChord FLeaveChord;
  QLabel* FChordHint = nullptr;
  QTimer FChordHintTimer;
  // A grab the desktop was busy with (the window not yet mapped, another client holding the
  // keyboard for a moment) is asked for again while it is wanted.
  QTimer FGrabRetry;
  // The window as it is outside full screen, for the placement stored meanwhile.
  TBounds FNormalBounds;
  TWindowState FNormalState = wsNormal;
  friend class TNormalPlacement;
};
