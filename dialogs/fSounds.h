// The sounds dialog: every registered sound with its switch, file and length. The user previews
// sounds, switches them on or off, chooses another wave file, goes back to the default file or
// to the desktop's default sound. Changes are made on the working copies (SoundCopies) and take
// effect on OK or Apply; Cancel drops them. ShowSoundsDialog opens it; the common menu's
// "Sounds..." calls that.
#pragma once

#include <functional>
#include <string>

#include "controls/uDForm.h"
#include "sound/uSounds.h"

class QAction;
class QMenu;
class TDButton;
class TDView;

enum TSoundAction : int { saPreview = 0, saEnable = 1, saDisable = 2, saSelect = 3, saSetDefault = 4, saSetBeep = 5 };

class TfSounds : public TDForm, public TSoundsDialogLink {
  Q_OBJECT

 public:
  explicit TfSounds(QWidget* Parent = nullptr);
  ~TfSounds() override;

  TDView* DViewSounds;
  TDButton* ButtonOK;
  TDButton* ButtonCancel;
  TDButton* ButtonApply;
  QMenu* PopupMenuSounds;
  QAction *Preview1, *Enable1, *Disable1, *Select1, *SetDefault1, *SetBeep1;

  void LoadCopies();
  // The popup's item states for the focused row.
  void PopupMenuSoundsPopup();
  // The popup item with this Tag, applied to every selected row.
  void Select1Click(int Tag);
  void ButtonApplyClick();
  void ButtonOKClick();
  void ButtonCancelClick();
  void LayoutButtons();
  void RWOptions(bool Save);

  // TSoundsDialogLink
  void ReloadCopies() override { LoadCopies(); }
  void CloseAndFree() override;

  // Called once the dialog has closed.
  std::function<void()> OnClosed;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FRegistered = false;
};

// Registers the sound options (RegisterSoundOptions), then shows the dialog modally with one row
// per registered sound and frees it afterwards.
void ShowSoundsDialog();
// A length in milliseconds as the list shows it: seconds with three decimals, from one minute
// on minutes:seconds, hours only when not 0.
std::string SoundLengthText(std::uint32_t LengthMs);
// Tests drive the dialog themselves: while set, ShowSoundsDialog hands the dialog to the hook
// instead of waiting for the user; the dialog is closed and freed after the hook returns.
extern std::function<void(TfSounds& Dialog)> SoundsDialogTestHook;
