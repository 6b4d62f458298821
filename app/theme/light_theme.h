#pragma once

#include "color_scheme.h"

// The explicit light palette; built once and shared.
[[nodiscard]] const ColorScheme& lightMode();
