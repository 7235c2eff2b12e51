// The message levels' icons: the desktop's icon theme first, a drawn icon where the theme has
// none, so a message never shows an empty square.
#pragma once

#include <QImage>
#include <QPixmap>

#include "common/uTypes.h"

// The theme name of a level's icon ("dialog-warning"), or nullptr for mlNone.
const char* LevelIconName(TMessageLevel Level);
// The level's icon Size logical pixels wide at the device pixel ratio Ratio; null for mlNone.
QPixmap LevelIcon(TMessageLevel Level, int Size, qreal Ratio = 1.0);
// The drawn stand-in, Size device pixels wide on a transparent ground: a coloured disc with a
// white sign, a triangle for warnings, an octagon for fatal errors, a program window for debug
// messages.
QImage DrawnLevelIcon(TMessageLevel Level, int Size);
