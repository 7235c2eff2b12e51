/*
 * Edits the program's sounds through working copies, so nothing reaches SoundList until Apply or
 * OK. SoundCopies runs parallel to SoundList, one entry per row of the list view. Showing the
 * dialog loads the copies, the popup menu changes those of the selected rows, and ButtonApplyClick
 * writes names, waves and enabled flags back. ShowSoundsDialog creates the dialog, waits in a
 * local event loop until closeEvent calls OnClosed, and deletes it.
 */
#include "dialogs/fSounds.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QStyle>
#include <cstdio>

#include "common/uTranslate.h"
#include "controls/uDButton.h"
#include "controls/uDView.h"
#include "dialogs/uFileDialogs.h"
#include "graphics/uText.h"
#include "platform/pLocale.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

std::function<void(TfSounds& Dialog)> SoundsDialogTestHook;

namespace {

// The dialog ShowSoundsDialog is running; SoundsDialog, in contrast, is set by the constructor for
// whichever dialog was made last.
TfSounds* OpenSounds = nullptr;

// The values are column indexes, so they must follow the order of the AddColumn calls in the
// constructor.
enum TSoundColumn : int { scEvent, scEnabled, scFileName, scLength };

// A file is read once per choice: its length comes from the wave loaded for it (the copy's, or
// the sound's own while the file on disk is still the one it was loaded from). Otherwise only
// its headers are read, quietly: a broken file is reported when it is chosen or played.
void UpdateCopy(TDSound& Copy, const TSound& Sound) {
  // Callers set FileName and Wave first: a wave left over from the former name would supply the
  // length here. An empty name gives Exists false and length 0.
  const std::string full = Copy.FileName.empty() ? std::string() : ExpandSoundFileName(Copy.FileName);
  Copy.Exists = !full.empty() && FileExists(full);
  if (full.empty())
    Copy.LengthMs = 0;
  else if (Copy.Wave)
    Copy.LengthMs = Copy.Wave->GetLength();
  else if (Sound.Wave && Sound.FileName == Copy.FileName && Sound.Wave->LoadedStamp == FileStampOf(full))
    Copy.LengthMs = Sound.Wave->GetLength();
  else
    Copy.LengthMs = WaveLength(full, true);
}

}  // namespace

// Leading units that are zero are dropped, and the milliseconds follow the regional decimal
// separator. With a point, 3725040 ms gives 1:02:05.040, 65250 ms gives 1:05.250 and 900 ms gives
// 0.900.
std::string SoundLengthText(std::uint32_t LengthMs) {
  const std::uint32_t ms = LengthMs % 1000, totalSeconds = LengthMs / 1000;
  const std::uint32_t seconds = totalSeconds % 60, minutes = totalSeconds / 60 % 60, hours = totalSeconds / 3600;
  const std::string& point = RegionalSettings().DecimalSeparator;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, "%03u", ms);
  char buffer[48];
  if (hours != 0)
    std::snprintf(buffer, sizeof buffer, "%u:%02u:%02u", hours, minutes, seconds);
  else if (minutes != 0)
    std::snprintf(buffer, sizeof buffer, "%u:%02u", minutes, seconds);
  else
    std::snprintf(buffer, sizeof buffer, "%u", seconds);
  return buffer + point + fraction;
}

TfSounds::TfSounds(QWidget* Parent) : TDForm("fSounds", Parent) {
  SetCaption("Sounds");
  resize(ScaleToDPI(458), ScaleToDPI(298));
  setMinimumSize(ScaleToDPI(458), ScaleToDPI(160));
  SetBackground(baGradient);

  DViewSounds = new TDView(this);
  DViewSounds->setObjectName("DViewSounds");
  DViewSounds->AssignZoom(1);
  // Lets eventFilter catch the list's context menu request and open the popup menu instead.
  DViewSounds->installEventFilter(this);
  ButtonOK = new TDButton("ButtonOK", "&OK", this);
  ButtonOK->SetDefault(true);
  ButtonCancel = new TDButton("ButtonCancel", "&Cancel", this);
  ButtonCancel->SetCancel(true);
  ButtonApply = new TDButton("ButtonApply", "&Apply", this);
  ButtonOK->OnClick = [this](TDButton*) { ButtonOKClick(); };
  ButtonCancel->OnClick = [this](TDButton*) { ButtonCancelClick(); };
  ButtonApply->OnClick = [this](TDButton*) { ButtonApplyClick(); };

  PopupMenuSounds = new QMenu(this);
  PopupMenuSounds->setObjectName("PopupMenuSounds");
  // Makes one menu entry whose Tag tells Select1Click what to do. The tag is captured by value
  // because the connection outlives this call.
  const auto item = [this](const char* Name, const char* Caption, int Tag) {
    QAction* action = PopupMenuSounds->addAction(QString::fromStdString(Translate(Caption)));
    action->setObjectName(Name);
    connect(action, &QAction::triggered, this, [this, Tag] { Select1Click(Tag); });
    return action;
  };
  Preview1 = item("Preview1", "Preview", saPreview);
  PopupMenuSounds->setDefaultAction(Preview1);
  PopupMenuSounds->addSeparator();
  Enable1 = item("Enable1", "Enable", saEnable);
  Disable1 = item("Disable1", "Disable", saDisable);
  Enable1->setCheckable(true);
  Disable1->setCheckable(true);
  PopupMenuSounds->addSeparator();
  Select1 = item("Select1", "Select...", saSelect);
  SetDefault1 = item("SetDefault1", "Set Default", saSetDefault);
  SetBeep1 = item("SetBeep1", "Set Beep", saSetBeep);
  if (PrepareMenuHook != nullptr) PrepareMenuHook(*PopupMenuSounds);

  // The file name takes what the other columns leave of the list less its vertical bar, which
  // shows as soon as the sounds outnumber the rows: with the bar's width counted in, the columns
  // need no horizontal bar that would hide the last row.
  LayoutButtons();
  // LayoutButtons has just given the list its width, which the file name column needs. The 234 is
  // the sum of the other columns, 114 + 56 + 64: a list 430 wide with a bar of 16 leaves 180.
  const int scrollBar = DViewSounds->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DViewSounds);
  DViewSounds->AddColumn("Event", 114);
  DViewSounds->AddColumn("Enabled", 56);
  DViewSounds->AddColumn("File Name", std::max(3, DViewSounds->width() - scrollBar - 234));
  DViewSounds->AddColumn("Length", 64);
  DViewSounds->OnGetData = [](TDView* Sender, std::string& Data, int Col, int Row, const TRect& Rect) {
    // The view already has its rows before showEvent fills the copies, so a row may have no copy
    // yet; its cell then stays as it was passed in.
    if (Row < 0 || std::size_t(Row) >= SoundCopies.size() || std::size_t(Row) >= SoundList.size()) return;
    const TDSound& copy = SoundCopies[std::size_t(Row)];
    bool struck = false;
    switch (Col) {
      case scEvent:
        Data = SoundList[std::size_t(Row)].Name;
        // A struck event name means the sound is disabled; a struck file name, below, means the
        // file was not found.
        struck = !copy.Enabled;
        break;
      case scEnabled: Data = DelAmpersands(Translate(copy.Enabled ? "Yes" : "No")); break;
      case scFileName:
        Data = copy.FileName;
        struck = !copy.Exists;
        break;
      case scLength: Data = SoundLengthText(copy.LengthMs); break;
      default: break;
    }
    // Asked for painting (a real rectangle): the cell's text is drawn in the canvas font next.
    if (Rect.Right > Rect.Left) {
      // The canvas font is shared by the cells, so the strike-out bit is cleared as well as set;
      // otherwise one struck cell would mark those drawn after it.
      TFont& font = Sender->Canvas().Font;
      font.Style = struck ? TFontStyles(font.Style | fsStrikeOut) : TFontStyles(font.Style & ~fsStrikeOut);
    }
  };
  DViewSounds->OnDblClick = [this](TDView* Sender) {
    if (Sender->HitKind() == hkCell) Select1Click(saPreview);
  };

  DViewSounds->SetRowCount(int(SoundList.size()));
  if (MainIni != nullptr) {
    // Remembers that registration took place, so the destructor unregisters only what was
    // registered, even if MainIni was set later.
    FRegistered = true;
    MainIni->RegisterRW(RWMethod<&TfSounds::RWOptions>(this));
  }
  SoundsDialog = this;
  LayoutButtons();
  FinishCreate();
}

TfSounds::~TfSounds() {
  // Compared with this first, so destroying one dialog does not clear a pointer to another.
  if (SoundsDialog == this) SoundsDialog = nullptr;
  if (OpenSounds == this) OpenSounds = nullptr;
  if (FRegistered && MainIni != nullptr) MainIni->UnregisterRW(RWMethod<&TfSounds::RWOptions>(this));
}

// The window position goes to the local options, the list's own settings to the main ones; either
// is skipped when its file is absent.
void TfSounds::RWOptions(bool Save) {
  if (LocalIni != nullptr) RWFormPos(*LocalIni, *this, Save);
  if (MainIni != nullptr) DViewSounds->RWOptions(*MainIni, Save);
}

void TfSounds::LayoutButtons() {
  const int border = FormBorder(), w = ScaleToDPI(76), h = ScaleToDPI(24);
  const int top = height() - border - h;
  // Places the row from the right edge: three buttons, two gaps and the outer border. With width
  // 458, border 8 and buttons 76 wide, x is 206, then 290 and 374, and the last button ends at
  // 450, one border from the edge.
  int x = width() - border - 3 * w - 2 * border;
  for (TDButton* button : {ButtonOK, ButtonCancel, ButtonApply}) {
    button->setGeometry(x, top, w, h);
    x += w + border;
  }
  const int left = border;
  // The list fills the space above the buttons with a border on each side. The lower limit of 1
  // keeps its size positive when the window is very small.
  DViewSounds->setGeometry(left, border, std::max(1, width() - border - left), std::max(1, top - 2 * border));
}

void TfSounds::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  LayoutButtons();
}

void TfSounds::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  // Each show event starts again from SoundList, so edits not applied before are dropped.
  LoadCopies();
  DViewSounds->setFocus();
}

void TfSounds::LoadCopies() {
  SoundCopies.resize(SoundList.size());
  for (std::size_t i = 0; i < SoundList.size(); ++i) {
    TDSound& copy = SoundCopies[i];
    copy.FileName = SoundList[i].FileName;
    copy.Enabled = SoundList[i].Enabled;
    // Dropped before UpdateCopy, so the length is taken from the sound's own wave or the file
    // rather than from an earlier choice.
    copy.Wave.reset();
    UpdateCopy(copy, SoundList[i]);
  }
  DViewSounds->SetRowCount(int(SoundList.size()));
  DViewSounds->DataChanged();
}

// The check marks describe the focused row, although the actions work on all selected rows. They
// are set anew at each popup because clicking a checkable action toggles it.
void TfSounds::PopupMenuSoundsPopup() {
  const int row = DViewSounds->FocusedRow();
  const bool sound = row >= 0 && std::size_t(row) < SoundCopies.size();
  Enable1->setEnabled(sound);
  Disable1->setEnabled(sound);
  Enable1->setChecked(sound && SoundCopies[std::size_t(row)].Enabled);
  Disable1->setChecked(sound && !SoundCopies[std::size_t(row)].Enabled);
}

bool TfSounds::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == DViewSounds && Event->type() == QEvent::ContextMenu) {
    PopupMenuSoundsPopup();
    PopupMenuSounds->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
    // Consumes the event, so the list does not handle the same request too.
    return true;
  }
  return TDForm::eventFilter(Watched, Event);
}

// Applies one action to the selected rows in turn. With several rows selected, Select asks for a
// file once per row, and cancelling one leaves that row alone and goes on to the next.
void TfSounds::Select1Click(int Tag) {
  bool changed = false;
  for (int row = 0; row < DViewSounds->RowCount(); ++row) {
    if (!DViewSounds->Selected(row) || std::size_t(row) >= SoundCopies.size() || std::size_t(row) >= SoundList.size())
      continue;
    TDSound& copy = SoundCopies[std::size_t(row)];
    switch (Tag) {
      case saPreview:
        if (!copy.FileName.empty())
          PlayFile(ExpandSoundFileName(copy.FileName));
        else
          PlaySystemSound(3);
        break;
      case saEnable:
        copy.Enabled = true;
        changed = true;
        break;
      case saDisable:
        copy.Enabled = false;
        changed = true;
        break;
      case saSelect: {
        std::string name = copy.FileName;
        const TFileDialog dialog{fdOpen, Translate("Select Sound"), WaveFilter() + "|" + AllFiles()};
        if (!ExecuteDialog(dialog, name)) break;
        copy.FileName = name;
        // A broken or vanished file is reported by the loader; the copy keeps the name.
        auto wave = std::make_unique<TWave>();
        wave->LoadFromFile(ExpandSoundFileName(name));
        // The loaded wave stays with the copy: UpdateCopy takes the length from it, and Apply
        // hands it to the sound without reading the file again.
        copy.Wave = std::move(wave);
        UpdateCopy(copy, SoundList[std::size_t(row)]);
        changed = true;
        break;
      }
      case saSetDefault:
        copy.FileName = SoundList[std::size_t(row)].DefaultFileName;
        // The wave belongs to the former file name; kept, it would give the wrong length and Apply
        // would install it under the new name.
        copy.Wave.reset();
        UpdateCopy(copy, SoundList[std::size_t(row)]);
        changed = true;
        break;
      case saSetBeep:
        // An empty file name stands for the beep: preview plays a system sound for it.
        copy.FileName.clear();
        copy.Wave.reset();
        UpdateCopy(copy, SoundList[std::size_t(row)]);
        changed = true;
        break;
      default: break;
    }
  }
  if (changed) {
    DViewSounds->DataChanged();
    SoundsChanged = true;
  }
}

void TfSounds::ButtonApplyClick() {
  // The player may still be playing a wave about to be replaced.
  StopSound();
  for (std::size_t i = 0; i < SoundList.size() && i < SoundCopies.size(); ++i) {
    TSound& sound = SoundList[i];
    TDSound& copy = SoundCopies[i];
    // A recording replaced on disk under the same name is read again as well.
    const bool sameFile = sound.FileName == copy.FileName &&
                          (!sound.Wave || sound.Wave->LoadedStamp == FileStampOf(copy.FileName));
    // Overwritten only after sameFile is worked out, since that test needs the old name.
    sound.FileName = copy.FileName;
    if (copy.Wave) {
      // The move leaves the copy without a wave, so a second Apply with the same file keeps the
      // one installed here.
      sound.Wave = std::move(copy.Wave);
    } else if (!sameFile) {
      // A file that is missing is not read now (that would ask about it here); the first play
      // loads whatever is there then.
      sound.Wave.reset();
      if (!copy.FileName.empty() && copy.Exists) {
        auto wave = std::make_unique<TWave>();
        wave->LoadFromFile(ExpandSoundFileName(copy.FileName));
        sound.Wave = std::move(wave);
      }
    }
    sound.Enabled = copy.Enabled;
  }
}

void TfSounds::ButtonOKClick() {
  ButtonApplyClick();
  close();
}

// Closes without applying: SoundList keeps what the last Apply wrote.
void TfSounds::ButtonCancelClick() { close(); }

// Clears SoundsDialog at once, so the closing dialog is no longer found through it. For a dialog
// run by ShowSoundsDialog, the delete follows there once OnClosed has ended the loop.
void TfSounds::CloseAndFree() {
  SoundsDialog = nullptr;
  close();
}

void TfSounds::closeEvent(QCloseEvent* Event) {
  TDForm::closeEvent(Event);
  if (OnClosed) OnClosed();
}

void ShowSoundsDialog() {
  RegisterSoundOptions();
  if (OpenSounds != nullptr) {
    OpenSounds->raise();
    OpenSounds->activateWindow();
    return;
  }
  auto* dialog = new TfSounds();
  OpenSounds = dialog;
  dialog->DViewSounds->SetRowCount(int(SoundList.size()));
  QEventLoop loop;
  dialog->OnClosed = [&loop] { loop.quit(); };
  // Set before show, because Qt does not apply a change of modality to a window already visible.
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  if (SoundsDialogTestHook) {
    SoundsDialogTestHook(*dialog);
  } else {
    // Without a display nobody could close it.
    const QString platform = QGuiApplication::platformName();
    // The visibility test covers a dialog closed during show: its quit came before the loop ran,
    // so exec would wait for a close that has already happened.
    if (platform != "offscreen" && platform != "minimal" && dialog->isVisible()) loop.exec();
  }
  // The handler refers to the local loop, so it is removed before the final close, which would
  // call it again.
  dialog->OnClosed = nullptr;
  dialog->close();
  delete dialog;
}
