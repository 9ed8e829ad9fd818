#pragma once
// The text colours of the tracker test dialogs: what has passed or answered in green, what has
// failed in red.
#include "ui/draw/Color.h"

inline constexpr ui::Color kTestPassColor = ui::rgb(0, 175, 0);
inline constexpr ui::Color kTestFailColor = ui::rgb(175, 0, 0);
