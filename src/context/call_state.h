// The call-order state machine: two constant transition tables and the check
// and advance that every entry point runs.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace inkband {

// Call codes of the entry points; the other codes (0, 2, 7, 9, 10) are
// reserved rows of the tables with no entry point.
enum CallCode : int16_t {
  kCallInitTwo = 1,
  kCallInitPart = 3,
  kCallProduce = 4,
  kCallComplete = 5,
  kCallFlush = 6,
  kCallFormFeed = 8,
};

constexpr int16_t kStateOpen = 1;
constexpr int16_t kStateJob = 2;
constexpr int16_t kStatePage = 3;
constexpr int16_t kStateLinePending = 4;
constexpr int16_t kStatePageEndPending = 7;
constexpr int16_t kStateAltOpen = 9;
constexpr int16_t kStateAltJob = 10;

constexpr int16_t kTableNormal = 0;
constexpr int16_t kTableAlternate = 1;

// The status the check yields for `code` in the current state: 0 when a row
// admits the call, else the run's end-row status (-256, or -1). -1 without a
// CallState. Changes nothing.
int16_t CheckCallState(const CallState *callState, int16_t code);

// Moves to the to-state of the row that admits `code`; 0, or -1 (unchanged)
// when no row matches or there is no CallState.
int16_t AdvanceCallState(CallState *callState, int16_t code);

}  // namespace inkband
