// The framework's colour chooser: basic swatches, the system colours from a pop-up menu, typed
// RGB/HLS values (each field an expression), draggable colour bars and a reduced-depth preview.
// Modal (the colour comes back on OK) or, with OnApply, modeless with every change delivered at
// once (a live preview; Cancel hands the colour passed in back to the callback).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/uDImage.h"
#include "dialogs/uModal.h"
#include "platform/pSystemColors.h"

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class TDButton;
class TDEdit;
class TDLabel;
class TParserMessages;

using TOnColor = std::function<void(TColor Color)>;

bool GetColor(const std::string& Caption, TColor& Color, TColor DefaultColor, TOnColor OnApply = nullptr);

// The form's end (the main form's shut-down): frees the dialog.
void FreeColorDialog();

constexpr int BasicColorCount = 37;
// Basic colour Index (0 … 36) as a TColor; twelve hues, their darker halves, black, greys and
// five classic extras.
TColor BasicColor(int Index);

// The colour depths of the reduced preview, in the order of the depth list.
constexpr std::array<int, 6> ColorDepths{1, 4, 15, 18, 24, 32};
// RGB reduced to Bits per pixel as it would look on such a display; an unknown depth keeps it.
std::uint32_t ReduceColorDepth(std::uint32_t RGB, int Bits);

// A colour bar: the owner fills it (OnFill) and hears every press and move of the left button.
class TColorBar : public TDImage {
  Q_OBJECT

 public:
  explicit TColorBar(QWidget* Parent) : TDImage(Parent) {}
  std::function<void(TColorBar* Sender, int X)> OnPick;
  std::uint64_t Fills() const { return FFills; }
  void FillBitmap() override;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  std::uint64_t FFills = 0;
};

class TfGColor : public TDModalForm {
  Q_OBJECT

 public:
  TfGColor();
  ~TfGColor() override;

  TDLabel* LabelR = nullptr;
  TDLabel* LabelG = nullptr;
  TDLabel* LabelB = nullptr;
  QLabel* LabelH = nullptr;
  QLabel* LabelL = nullptr;
  QLabel* LabelS = nullptr;
  QLabel* LabelRGBA = nullptr;
  // By tag: R, G, B, H, L, S; EditRGBA (tag -1) apart.
  std::array<TDEdit*, 6> Edits{};
  TDEdit* EditR = nullptr;
  TDEdit* EditG = nullptr;
  TDEdit* EditB = nullptr;
  TDEdit* EditH = nullptr;
  TDEdit* EditL = nullptr;
  TDEdit* EditS = nullptr;
  TDEdit* EditRGBA = nullptr;
  std::array<TColorBar*, 6> Images{};
  TColorBar* ImageR = nullptr;
  TColorBar* ImageG = nullptr;
  TColorBar* ImageB = nullptr;
  TColorBar* ImageH = nullptr;
  TColorBar* ImageL = nullptr;
  TColorBar* ImageS = nullptr;
  TDButton* ButtonR = nullptr;
  TDButton* ButtonG = nullptr;
  TDButton* ButtonB = nullptr;
  TDButton* PanelPrevious = nullptr;
  TDButton* PanelCurrent = nullptr;
  TDButton* PanelDefaultColor = nullptr;
  TDButton* PanelNowBitColor = nullptr;
  QComboBox* ComboBoxBitDepth = nullptr;
  QComboBox* ComboBoxNF = nullptr;
  QWidget* ShapeBorder = nullptr;
  QFrame* BevelBasicColors = nullptr;
  std::array<TDLabel*, BasicColorCount> Swatches{};
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;
  TDButton* ButtonApply = nullptr;
  QMenu* PopupMenu1 = nullptr;

  TColor FPrevious = clNone;
  TColor FDefault = clNone;
  TColor FCurrent = clNone;
  std::uint32_t FRGB = 0;
  std::uint32_t FHLS = 0;
  TOnColor FOnApply;
  // A modeless run whose preview is not yet confirmed or taken back.
  bool FPreviewing = false;

  // Prepares the form for one question (the entry's opening steps).
  void Init(const std::string& Caption, TColor Color, TColor DefaultColor, TOnColor OnApply);
  void SetColor(TColor C);
  bool SetRGB(std::uint32_t V);
  bool SetHLS(std::uint32_t V);
  void UpdateDisplays();
  // Every number field but Except (nullptr: all).
  void UpdateEdits(const TDEdit* Except);
  void Apply();
  void UpdateAll();
  void RWColorOptions(bool Save);
  // The chosen depth in bits and the colour the reduced display shows.
  int BitDepth() const;
  std::uint32_t ReducedColor() const;
  bool Hexadecimal() const;

  void SwatchClick(int Index);
  void ColorClick(int Tag);
  void ButtonRGBAClick(int Tag);
  void EditChange(TDEdit* Sender);
  void ImageFill(TColorBar* Sender);
  // X in bar bitmap pixels.
  void BarPick(TColorBar* Sender, int X);
  void ButtonOkClick();
  void ButtonCancelClick();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

 private:
  void ShowColor(TDButton& Panel, TColor Color);
  void UpdateMenuIcons();

  std::unique_ptr<TParserMessages> FMessages;
};

extern TfGColor* fGColor;
