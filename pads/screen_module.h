// The screen's work area, in twips.
#pragma once

#include "core/pad_state.h"

namespace tastra {

WorkArea GetWorkArea();

}  // namespace tastra
