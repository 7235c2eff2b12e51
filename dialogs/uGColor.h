// The framework's colour chooser: basic swatches, the system colours from a pop-up menu, typed
// RGB/HLS values (each field an expression), draggable colour bars and a reduced-depth preview.
// Modal (the colour comes back on OK) or, with OnApply, modeless with every change delivered at
// once (a live preview; Cancel hands the colour passed in back to the callback).
#pragma once

#include <functional>
#include <string>

#include "platform/pSystemColors.h"

using TOnColor = std::function<void(TColor Color)>;

bool GetColor(const std::string& Caption, TColor& Color, TColor DefaultColor, TOnColor OnApply = nullptr);
