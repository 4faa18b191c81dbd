// The two transition tables of the call order, and the walk over them.
#include "context/call_state.h"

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

// The row of `table` that admits `code` in `state`, or the run's end row.
constexpr const Transition &RowFor(const TransitionTable &table, int16_t state, int code) {
  int row = table.firstRow[code];
  while (table.rows[row].from != kEnd && table.rows[row].from != state) {
    ++row;
  }
  return table.rows[row];
}

// Every call is checked twice, before and after its work, so the walk's
// outcome for the states the tables name is worked out once, at compile
// time: one cell per table, state and code.
constexpr int kGridStates = 20;  // states 0 .. 19 of both tables

struct Outcome {
  int16_t to;      // state after the call
  int16_t status;  // 0 when a row admits it, else the end row's refusal
  bool admitted;
};

struct OutcomeGrid {
  std::array<std::array<std::array<Outcome, kCodes>, kGridStates>, 2> cells;
};

constexpr OutcomeGrid MakeOutcomeGrid() {
  OutcomeGrid grid{};
  for (int t = 0; t < 2; ++t) {
    const TransitionTable &table = t == 0 ? kNormalTable : kAlternateTable;
    for (int state = 0; state < kGridStates; ++state) {
      for (int code = 0; code < kCodes; ++code) {
        const Transition &row = RowFor(table, static_cast<int16_t>(state), code);
        grid.cells[t][state][code] = {row.to, row.status, row.from != kEnd};
      }
    }
  }
  return grid;
}

constexpr OutcomeGrid kOutcomes = MakeOutcomeGrid();
static_assert(kOutcomes.cells[0][kStatePage][kCallProduce].to == kStateLinePending);
static_assert(!kOutcomes.cells[0][kStateJob][kCallProduce].admitted);
static_assert(kOutcomes.cells[1][kStateAltJob][kCallFlush].to == 16);

// The outcome of `code` in the current state; false for a code no table has.
bool FindOutcome(const CallState &callState, int16_t code, Outcome *outcome) {
  if (code < 0 || code >= kCodes) {
    return false;
  }
  const int t = callState.table == kTableNormal ? 0 : 1;
  if (callState.state >= 0 && callState.state < kGridStates) {
    *outcome = kOutcomes.cells[t][callState.state][code];
  } else {
    const Transition &row = RowFor(t == 0 ? kNormalTable : kAlternateTable, callState.state, code);
    *outcome = {row.to, row.status, row.from != kEnd};
  }
  return true;
}

}  // namespace

int16_t CheckCallState(const CallState *callState, int16_t code) {
  if (callState == nullptr) {
    return OUTPUT_NOT_ALLOWED;
  }
  Outcome outcome{};
  return FindOutcome(*callState, code, &outcome) ? outcome.status : static_cast<int16_t>(OUTPUT_NOT_ALLOWED);
}

int16_t AdvanceCallState(CallState *callState, int16_t code) {
  if (callState == nullptr) {
    return OUTPUT_NOT_ALLOWED;
  }
  Outcome outcome{};
  if (!FindOutcome(*callState, code, &outcome) || !outcome.admitted) {
    return OUTPUT_NOT_ALLOWED;
  }
  callState->state = outcome.to;
  return OUTPUT_OK;
}

}  // namespace inkband
