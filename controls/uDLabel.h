// TDLabel: a label drawn into its own bitmap: a single border, outer and inner bevels, border
// rings and a shaded face, and the caption straight, shadowed, blended or turned. Its "&" letter
// moves the focus to FocusControl.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/uDWinControl.h"
#include "controls/uDispl.h"

class QMouseEvent;

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle : std::uint8_t { bsNone, bsSingle };

class TDLabel : public TDWinControl {
  Q_OBJECT

 public:
  using TLabelEvent = std::function<void(TDLabel* Sender)>;
  using TLabelMouseEvent = std::function<void(TDLabel* Sender, QMouseEvent* Event)>;

  explicit TDLabel(QWidget* Parent = nullptr);
  // Name (the component name) and caption at once, as forms build their labels.
  TDLabel(const std::string& Name, const std::string& Caption, QWidget* Parent = nullptr);
  ~TDLabel() override;

  // --- Properties; every change repaints ---
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // Color (of TDWinControl) is the face colour; clNone: no face, the window shows through.
  void SetColor(TColor Value);
  void SetFont(const TFont& Value);
  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* Value);
  TEffect FontEffect() const { return FFontEffect; }
  void SetFontEffect(TEffect Value);
  int FontAngle() const { return FFontAngle; }  // degrees, counter-clockwise
  void SetFontAngle(int Value);
  int FontShadow() const { return FFontShadow; }
  void SetFontShadow(int Value);
  const TDispl& Displ() const { return FDispl; }
  // Copies the settings.
  void SetDispl(const TDispl& Value) { FDispl = Value; }
  TDispl& DisplSettings() { return FDispl; }
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);  // at least 1
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);  // at least 0
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  // No face, like Color clNone.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  int Tag = 0;

  TLabelEvent OnClick, OnDblClick, OnPaint;
  TLabelMouseEvent OnMouseMove, OnMouseDown, OnMouseUp;

  void FillBitmap() override;
  // True when the last fill had to shorten the caption with "..." to fit.
  bool CaptionShortened() const { return FShortened; }

 protected:
  bool event(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  void UpdateAccelerator();
  bool HasFace() const { return Color != clNone && !FTransparent; }
  void FillFromWindow();

  std::string FCaption;
  TAlignment FAlignment = taLeftJustify;
  QPointer<QWidget> FFocusControl;
  TEffect FFontEffect = ef16;
  int FFontAngle = 0;
  int FFontShadow = 0;
  TDispl FDispl;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  TTextLayout FLayout = tlCenter;
  bool FTransparent = false;
  bool FWordWrap = false;
  int FShortcutId = 0;
  bool FPressed = false;
  bool FShortened = false;
};
