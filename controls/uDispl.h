// TDispl: the settings of a label's digit-display mode (segment sizes, spacing, lit and unlit
// colours). Every change tells the owner, which repaints; changes of the size fields only while
// the display is enabled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/pSystemColors.h"

class TDispl {
 public:
  using TChangeEvent = std::function<void()>;

  TDispl() = default;
  // A copy takes the settings, never the owner's notification.
  TDispl(const TDispl& Source) { CopySettings(Source); }
  TDispl& operator=(const TDispl& Source);
  bool SameSettings(const TDispl& Other) const;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  const std::string& Format() const { return FFormat; }
  void SetFormat(const std::string& Value);
  TColor ColorA() const { return FColorA; }  // lit segments
  void SetColorA(TColor Value);
  TColor ColorD() const { return FColorD; }  // unlit segments
  void SetColorD(TColor Value);

  int SizeX() const { return FSizeX; }
  void SetSizeX(int Value) { SetSizeField(FSizeX, Value); }
  int SizeY() const { return FSizeY; }
  void SetSizeY(int Value) { SetSizeField(FSizeY, Value); }
  int SpaceSX() const { return FSpaceSX; }
  void SetSpaceSX(int Value) { SetSizeField(FSpaceSX, Value); }
  int SpaceSY() const { return FSpaceSY; }
  void SetSpaceSY(int Value) { SetSizeField(FSpaceSY, Value); }
  int SizeT() const { return FSizeT; }
  void SetSizeT(int Value) { SetSizeField(FSizeT, Value); }
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value) { SetSizeField(FSpacing, Value); }
  // A preset: 0 sets SizeT, Spacing, SizeX, SizeY, SpaceSX and SpaceSY to 0; 1 … 4 set SizeT,
  // Spacing and SizeX to (1, 3, 1), (2, 5, 1), (3, 6, 2), (4, 10, 3). Other values are stored.
  int Size() const { return FSize; }
  void SetSize(int Value);

  TChangeEvent OnChange;

 private:
  void CopySettings(const TDispl& Source);
  void SetSizeField(int& Field, int Value);
  void Changed();

  bool FEnabled = false;
  std::string FFormat;
  int FSizeX = 4, FSizeY = 4, FSpaceSX = 2, FSpaceSY = 2, FSizeT = 1, FSpacing = 0;
  TColor FColorA = 0x0000FF;  // pure red
  TColor FColorD = 0x000080;  // dark red
  int FSize = 0;
};
