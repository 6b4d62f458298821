#pragma once

#include "color_scheme.h"

// The tonal-spot dark scheme of seed 0xFF1E88E5 (contrast 0) with six roles replaced;
// built once and shared.
[[nodiscard]] const ColorScheme& darkMode();
