// The main form: the alphabet board in one image control, the menu, and every key press of the
// window turned into a board character and its sound.
#pragma once

#include <QObject>
#include <cstdint>

#include "controls/uDForm.h"
#include "controls/uDImage.h"
#include "game/uBoard.h"
#include "game/uLetterTable.h"

class QAction;
class QKeyEvent;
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
  QMenu* Help1 = nullptr;

  // Maps a virtual-key code to a board character: plays its sound, shows it if it changed.
  void KeyPressed(std::uint8_t Key);
  void HideMainMenu1Click();
  void RWOptions(bool Save);

  unsigned char CurrentChar() const { return FCurrentChar; }
  const TLetterTable& Words() const { return FWords; }
  const TPictureCache& Pictures() const { return FPictures; }
  // Key presses handled since creation (a held key's repeats not counted).
  std::uint64_t KeyCount() const { return FKeyCount; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void FormResize();
  void DImageFill();
  void FreePictures();
  bool IsKeyRepeat(const QKeyEvent& Key) const;

  unsigned char FCurrentChar = 0;
  TPictureCache FPictures;
  TLetterTable FWords;
  std::uint64_t FKeyCount = 0;
  // The last key let go, to know a repeat's release-and-press pair.
  int FReleasedKey = 0;
  std::uint32_t FReleasedScanCode = 0;
  std::uint64_t FReleaseTime = 0;
};
