#pragma once
// Constants shared by the ray kernel and its pixel operations, with the
// saturating conversions they use.
#include "engine/ops/saturate.h"

namespace lumivex {

constexpr double kPi = 3.14159265358979323846;

}  // namespace lumivex
