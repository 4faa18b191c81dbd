// The two transition tables of the call order, and the walk over them.
#include "interface/call_state.h"

#include <array>

#include "inkband.h"

namespace inkband {
namespace {

struct Transition {
  int16_t from;    // state that admits the call; -1 closes the code's run
  int16_t to;      // state after the call
  int16_t status;  // 0 on a matching row; on the end row, the refusal
};

constexpr int16_t kEnd = -1;
constexpr int kCodes = 11;

struct TransitionTable {
  std::array<Transition, 32> rows;
  std::array<int16_t, kCodes> firstRow;  // index of each code's run
};

// from, to, status. One run per call code, each closed by an end row.
constexpr TransitionTable kNormalTable = {
    {{
        {0, 1, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 0 reserved
        {1, 2, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 1 OutputInitTwo
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 2 reserved
        {2, 3, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 3 OutputInitPart
        {3, 4, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 4 OutputProduce(Two)
        {4, 3, 0},
        {5, 6, 0},
        {7, 2, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 5 OutputComplete
        {3, 7, 0},
        {6, 7, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 6 OutputFlush
        {3, 5, 0},
        {6, 5, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 7 reserved
        {kEnd, 0, OUTPUT_NOT_ALLOWED},   // 8 and 9 share it
        {2, 0, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 10 reserved
    }},
    {0, 2, 4, 5, 7, 9, 13, 16, 19, 19, 20},
};

constexpr TransitionTable kAlternateTable = {
    {{
        {8, 9, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 0 reserved
        {9, 10, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 1 OutputInitTwo
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 2 reserved
        {10, 11, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 3 OutputInitPart
        {11, 12, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 4 OutputProduce(Two)
        {12, 11, 0},
        {13, 14, 0},
        {15, 10, 0},
        {17, 18, 0},
        {16, 19, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 5 OutputComplete
        {10, 16, 0},
        {18, 16, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 6 OutputFlush
        {10, 17, 0},
        {18, 17, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 7 reserved
        {11, 15, 0},
        {14, 15, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 8 OutputFormFeed
        {11, 13, 0},
        {14, 13, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 9 reserved
        {9, 8, 0},
        {19, 8, 0},
        {kEnd, 0, OUTPUT_OUT_OF_ORDER},  // 10 reserved
    }},
    {0, 2, 4, 5, 7, 9, 15, 18, 21, 24, 27},
};

// Every run ends with an end row before the next run begins.
constexpr bool RunsAreClosed(const TransitionTable &table, int rowCount) {
  for (int code = 0; code < kCodes; ++code) {
    int end = code + 1 < kCodes ? table.firstRow[code + 1] : rowCount;
    int row = table.firstRow[code];
    while (row < end && table.rows[row].from != kEnd) {
      ++row;
    }
    if (row >= rowCount || table.rows[row].from != kEnd) {
      return false;
    }
  }
  return true;
}
static_assert(RunsAreClosed(kNormalTable, 22));
static_assert(RunsAreClosed(kAlternateTable, 30));

// The row that admits `code` in the current state, or the run's end row.
const Transition *FindRow(const CallState &callState, int16_t code) {
  const TransitionTable &table = callState.table == kTableNormal ? kNormalTable : kAlternateTable;
  if (code < 0 || code >= kCodes) {
    return nullptr;
  }
  const Transition *row = &table.rows[table.firstRow[code]];
  while (row->from != kEnd && row->from != callState.state) {
    ++row;
  }
  return row;
}

}  // namespace

int16_t CheckCallState(const CallState *callState, int16_t code) {
  if (callState == nullptr) {
    return OUTPUT_NOT_ALLOWED;
  }
  const Transition *row = FindRow(*callState, code);
  return row == nullptr ? static_cast<int16_t>(OUTPUT_NOT_ALLOWED) : row->status;
}

int16_t AdvanceCallState(CallState *callState, int16_t code) {
  if (callState == nullptr) {
    return OUTPUT_NOT_ALLOWED;
  }
  const Transition *row = FindRow(*callState, code);
  if (row == nullptr || row->from == kEnd) {
    return OUTPUT_NOT_ALLOWED;
  }
  callState->state = row->to;
  return OUTPUT_OK;
}

}  // namespace inkband
