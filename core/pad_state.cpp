/*
 * Defines the shared record; a reset overwrites settings and run-time state alike.
 */
#include "core/pad_state.h"

namespace tastra {

PadState padState;

void ResetPadState() { padState = PadState{}; }

}  // namespace tastra
