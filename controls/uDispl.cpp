/*
 * Holds the digit-display settings and reports changes to an owner through OnChange. Assignment
 * and the setters compare before they store, SetSize excepted, so a call raises at most one
 * notification and setting an equal value raises none.
 */
#include "controls/uDispl.h"

#include <array>

TDispl& TDispl::operator=(const TDispl& Source) {
  if (this != &Source && !SameSettings(Source)) {
    CopySettings(Source);
    Changed();
  }
  return *this;
}

// A new setting belongs both here and in SameSettings: left out there, an assignment that differs
// only in it would be dropped.
void TDispl::CopySettings(const TDispl& Source) {
  FEnabled = Source.FEnabled;
  FFormat = Source.FFormat;
  FSizeX = Source.FSizeX;
  FSizeY = Source.FSizeY;
  FSpaceSX = Source.FSpaceSX;
  FSpaceSY = Source.FSpaceSY;
  FSizeT = Source.FSizeT;
  FSpacing = Source.FSpacing;
  FColorA = Source.FColorA;
  FColorD = Source.FColorD;
  FSize = Source.FSize;
}

bool TDispl::SameSettings(const TDispl& Other) const {
  return FEnabled == Other.FEnabled && FFormat == Other.FFormat && FSizeX == Other.FSizeX &&
         FSizeY == Other.FSizeY && FSpaceSX == Other.FSpaceSX && FSpaceSY == Other.FSpaceSY &&
         FSizeT == Other.FSizeT && FSpacing == Other.FSpacing && FColorA == Other.FColorA &&
         FColorD == Other.FColorD && FSize == Other.FSize;
}

void TDispl::Changed() {
  if (OnChange) OnChange();
}

void TDispl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
}

void TDispl::SetFormat(const std::string& Value) {
  if (Value == FFormat) return;
  FFormat = Value;
  Changed();
}

void TDispl::SetColorA(TColor Value) {
  if (Value == FColorA) return;
  FColorA = Value;
  Changed();
}

void TDispl::SetColorD(TColor Value) {
  if (Value == FColorD) return;
  FColorD = Value;
  Changed();
}

// Field refers to one of this object's own members. A value set while disabled is still stored,
// and the owner hears of it when SetEnabled(true) notifies.
void TDispl::SetSizeField(int& Field, int Value) {
  if (Value == Field) return;
  Field = Value;
  if (FEnabled) Changed();
}

// There is no equality test, so choosing the same preset again puts back fields edited since.
// SetSize(3) reads Presets[2]: SizeT 3, Spacing 6, SizeX 2.
void TDispl::SetSize(int Value) {
  struct TPreset {
    int SizeT, Spacing, SizeX;
  };
  static constexpr std::array<TPreset, 4> Presets = {{{1, 3, 1}, {2, 5, 1}, {3, 6, 2}, {4, 10, 3}}};
  FSize = Value;
  if (Value == 0) {
    FSizeT = FSpacing = FSizeX = FSizeY = FSpaceSX = FSpaceSY = 0;
  } else if (Value >= 1 && Value <= 4) {
    const TPreset& p = Presets[std::size_t(Value - 1)];
    FSizeT = p.SizeT;
    FSpacing = p.Spacing;
    FSizeX = p.SizeX;
  }
  if (FEnabled) Changed();
}
