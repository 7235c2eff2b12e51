#include "dialogs/uGColor.h"

bool GetColor(const std::string&, TColor&, TColor, TOnColor) { return false; }
