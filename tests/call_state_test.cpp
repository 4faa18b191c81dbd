// Call order: the transition tables as every entry point sees them.
#include "context/call_state.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace inkband {
namespace {

using test::MakeParams;
using test::Params;

// One case for a call state: the table (0 normal, 1 alternate), the state it starts in, the call
// code, the status CheckCallState must give, and the state expected after AdvanceCallState.
struct Row {
  int16_t table, state, code, status, next;
};

// Every row of both tables, and a refusal for each code's other states.
TEST(CallStateTest, TablesAsTabulated) {
  // Allowed rows have status 0. Refusals keep their state, so next equals state. They give -256
  // for a code that the table refuses in that state, and -1 where the code appears only in the
  // alternate table (8, 9) or the state lies outside the normal table's 0 to 7.
  const Row rows[] = {
      {0, 0, 0, 0, 1},
      {0, 1, 1, 0, 2},
      {0, 2, 3, 0, 3},
      {0, 3, 4, 0, 4},
      {0, 4, 5, 0, 3},
      {0, 5, 5, 0, 6},
      {0, 7, 5, 0, 2},
      {0, 3, 6, 0, 7},
      {0, 6, 6, 0, 7},
      {0, 3, 7, 0, 5},
      {0, 6, 7, 0, 5},
      {0, 2, 10, 0, 0},
      {1, 8, 0, 0, 9},
      {1, 9, 1, 0, 10},
      {1, 10, 3, 0, 11},
      {1, 11, 4, 0, 12},
      {1, 12, 5, 0, 11},
      {1, 13, 5, 0, 14},
      {1, 15, 5, 0, 10},
      {1, 17, 5, 0, 18},
      {1, 16, 5, 0, 19},
      {1, 10, 6, 0, 16},
      {1, 18, 6, 0, 16},
      {1, 10, 7, 0, 17},
      {1, 18, 7, 0, 17},
      {1, 11, 8, 0, 15},
      {1, 14, 8, 0, 15},
      {1, 11, 9, 0, 13},
      {1, 14, 9, 0, 13},
      {1, 9, 10, 0, 8},
      {1, 19, 10, 0, 8},
      // refusals: end rows
      {0, 1, 3, -256, 1},
      {0, 2, 4, -256, 2},
      {0, 3, 5, -256, 3},
      {0, 2, 6, -256, 2},
      {0, 3, 8, -1, 3},
      {0, 11, 9, -1, 11},
      {0, 1, 2, -256, 1},
      {1, 10, 4, -256, 10},
      {1, 10, 8, -256, 10},
      {1, 19, 5, -256, 19},
      {1, 9, 2, -256, 9},
  };
  // The check runs first and must leave the state alone, since the advance starts from the same
  // state. The advance returns 0 and moves to next on an allowed row, or returns -1 and leaves the
  // state on a refusal.
  for (const Row &row : rows) {
    CallState callState = {row.state, row.table};
    SCOPED_TRACE(testing::Message() << "table " << row.table << " state " << row.state << " code "
                                    << row.code);
    EXPECT_EQ(CheckCallState(&callState, row.code), row.status);
    EXPECT_EQ(AdvanceCallState(&callState, row.code), row.status == 0 ? 0 : -1);
    EXPECT_EQ(callState.state, row.next);
  }
  // A null call state is refused by both functions with -1.
  EXPECT_EQ(CheckCallState(nullptr, 1), -1);
  EXPECT_EQ(AdvanceCallState(nullptr, 1), -1);
}

class EntryPointTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(OutputOpen(&handle), OUTPUT_OPENED); }
  void TearDown() override { OutputClose(&handle); }

  // Reads the state straight from the context behind the handle, so each test can follow the table
  // without any further call.
  int16_t State() const { return reinterpret_cast<OutputContext *>(handle)->callState->state; }
  int16_t Line(int32_t number) {
    // A line with every plane left empty, so the order check is tested without any plane bytes.
    RasterLine line{};
    line.lineNumber = number;
    return OutputProduceTwo(&handle, &line, &list);
  }

  OutputContext *handle = nullptr;
  OutputList *list = nullptr;
  PrintParams params = MakeParams({});
};

// A freshly opened context starts in state 1, where only job set-up is allowed. Every other call
// is refused without moving the state or writing the list pointer.
TEST_F(EntryPointTest, FreshContextRefusesAllButJobSetUp) {
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(OutputInitPart(&handle, &params), OUTPUT_OUT_OF_ORDER);
  EXPECT_EQ(Line(0), OUTPUT_OUT_OF_ORDER);
  EXPECT_EQ(OutputProduce(&handle), OUTPUT_OUT_OF_ORDER);
  EXPECT_EQ(OutputComplete(&handle), OUTPUT_OUT_OF_ORDER);
  EXPECT_EQ(OutputFlush(&handle, &list), OUTPUT_OUT_OF_ORDER);
  EXPECT_EQ(OutputFormFeed(&handle, &list, 0), OUTPUT_NOT_ALLOWED);
  EXPECT_EQ(OutputInit(), OUTPUT_BAD_ARGUMENT);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(State(), 1);
}

// Per page, set-up gives 3, and each line or OutputProduce gives 4, with OutputComplete returning
// it to 3. The flush gives 7, and its OutputComplete returns to 2, ready for the next page. A
// second line or a second OutputComplete in a row is refused out of order.
TEST_F(EntryPointTest, TwoPageJobWalksTheStates) {
  std::vector<int16_t> states = {State()};
  ASSERT_EQ(OutputInitTwo(&handle, &params, sizeof params), 0);
  states.push_back(State());
  EXPECT_EQ(OutputInitTwo(&handle, &params, sizeof params), OUTPUT_NOT_ALLOWED);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(OutputInitPart(&handle, &params), 0);
    states.push_back(State());
    for (int line = 0; line < 2; ++line) {
      ASSERT_EQ(Line(line), 0);
      states.push_back(State());
      EXPECT_EQ(Line(line + 1), OUTPUT_OUT_OF_ORDER);
      ASSERT_EQ(OutputComplete(&handle), 0);
      states.push_back(State());
      EXPECT_EQ(OutputComplete(&handle), OUTPUT_OUT_OF_ORDER);
    }
    ASSERT_EQ(OutputProduce(&handle), 0);
    states.push_back(State());
    ASSERT_EQ(OutputComplete(&handle), 0);
    states.push_back(State());
    ASSERT_EQ(OutputFlush(&handle, &list), 0);
    states.push_back(State());
    EXPECT_EQ(OutputInitPart(&handle, &params), OUTPUT_OUT_OF_ORDER);
    ASSERT_EQ(OutputComplete(&handle), 0);
    states.push_back(State());
  }
  EXPECT_EQ(states, (std::vector<int16_t>{1, 2, 3, 4, 3, 4, 3, 4, 3, 7, 2, 3, 4, 3, 4, 3, 4, 3, 7, 2}));
  EXPECT_EQ(OutputFormFeed(&handle, &list, 100), OUTPUT_NOT_ALLOWED);
}

// A null handle and a null pointer to a handle are both refused as bad arguments by every entry
// point. Null parameters, a null line or a null list pointer are refused too, leaving the state
// (1, then 3) and the list pointer unchanged.
TEST_F(EntryPointTest, NullPointersAreRefusedBeforeTheOrderCheck) {
  OutputContext *none = nullptr;
  RasterLine line{};
  for (OutputContext **h : {&none, static_cast<OutputContext **>(nullptr)}) {
    EXPECT_EQ(OutputInitTwo(h, &params, sizeof params), OUTPUT_BAD_ARGUMENT);
    EXPECT_EQ(OutputInitPart(h, &params), OUTPUT_BAD_ARGUMENT);
    EXPECT_EQ(OutputProduce(h), OUTPUT_BAD_ARGUMENT);
    EXPECT_EQ(OutputProduceTwo(h, &line, &list), OUTPUT_BAD_ARGUMENT);
    EXPECT_EQ(OutputComplete(h), OUTPUT_BAD_ARGUMENT);
    EXPECT_EQ(OutputFlush(h, &list), OUTPUT_BAD_ARGUMENT);
    EXPECT_EQ(OutputFormFeed(h, &list, 0), OUTPUT_BAD_ARGUMENT);
    OutputClose(h);
  }
  EXPECT_EQ(OutputOpen(nullptr), OUTPUT_OPEN_FAILED);
  EXPECT_EQ(OutputInitTwo(&handle, nullptr, sizeof params), OUTPUT_BAD_ARGUMENT);
  EXPECT_EQ(State(), 1);
  ASSERT_EQ(OutputInitTwo(&handle, &params, sizeof params), 0);
  EXPECT_EQ(OutputInitPart(&handle, nullptr), OUTPUT_BAD_ARGUMENT);
  ASSERT_EQ(OutputInitPart(&handle, &params), 0);
  EXPECT_EQ(OutputProduceTwo(&handle, nullptr, &list), OUTPUT_BAD_ARGUMENT);
  EXPECT_EQ(OutputProduceTwo(&handle, &line, nullptr), OUTPUT_BAD_ARGUMENT);
  EXPECT_EQ(OutputFlush(&handle, nullptr), OUTPUT_BAD_ARGUMENT);
  EXPECT_EQ(State(), 3);
  EXPECT_EQ(list, nullptr);
}

TEST_F(EntryPointTest, CloseNullsTheHandleAndLaterCallsSeeNoContext) {
  OutputClose(&handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(OutputInitTwo(&handle, &params, sizeof params), OUTPUT_BAD_ARGUMENT);
  EXPECT_EQ(OutputComplete(&handle), OUTPUT_BAD_ARGUMENT);
  OutputClose(&handle);
}

// A record size other than sizeof params, a negative line width, or a quality and media pair with
// no ink set each refuse the job and stay in state 1. A good call afterwards still moves to 2.
TEST_F(EntryPointTest, WrongRecordSizeLeavesTheJobOpen) {
  for (int16_t size : {373, 375, 0, -374}) {
    EXPECT_EQ(OutputInitTwo(&handle, &params, size), OUTPUT_BAD_ARGUMENT);
    EXPECT_EQ(State(), 1);
  }
  PrintParams negative = MakeParams({.lineWidth = -1});
  EXPECT_EQ(OutputInitTwo(&handle, &negative, sizeof negative), OUTPUT_BAD_ARGUMENT);
  PrintParams noInkSet = MakeParams({.quality = 10, .media = 18});
  EXPECT_EQ(OutputInitTwo(&handle, &noInkSet, sizeof noInkSet), OUTPUT_BAD_ARGUMENT);
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(OutputInitTwo(&handle, &params, sizeof params), 0);
  EXPECT_EQ(State(), 2);
}

// The alternate flag moves the context into the alternate table (state 9) even though the wrong
// size refuses the job. After that, the normal page set-up is refused out of order.
TEST_F(EntryPointTest, AlternateFlagSwitchesTablesEvenWhenTheJobIsRefused) {
  PrintParams alternate = MakeParams({.altMode = 1});
  EXPECT_EQ(OutputInitTwo(&handle, &alternate, 373), OUTPUT_BAD_ARGUMENT);
  EXPECT_EQ(State(), 9);
  EXPECT_EQ(OutputInitTwo(&handle, &alternate, sizeof alternate), OUTPUT_NOT_ALLOWED);
  EXPECT_EQ(OutputInitPart(&handle, &params), OUTPUT_OUT_OF_ORDER);
}

// In the alternate order, page set-up stays in state 10 and allocates no line buffer. Lines,
// OutputProduce and the form feed are refused there. The flush alone sends the two pieces shown
// and moves to 16, and its OutputComplete leaves 19, where page set-up is refused.
TEST_F(EntryPointTest, AlternateOrderPageSetUpStaysAndFlushEndsTheJob) {
  PrintParams alternate = MakeParams({.altMode = 1});
  ASSERT_EQ(OutputInitTwo(&handle, &alternate, sizeof alternate), 0);
  EXPECT_EQ(State(), 10);
  EXPECT_EQ(OutputInitPart(&handle, &alternate), 0);
  EXPECT_EQ(OutputInitPart(&handle, &alternate), 0);
  EXPECT_EQ(State(), 10);
  EXPECT_EQ(handle->lineBuffer[0], nullptr);
  EXPECT_EQ(Line(0), OUTPUT_OUT_OF_ORDER);
  EXPECT_EQ(OutputProduce(&handle), OUTPUT_OUT_OF_ORDER);
  EXPECT_EQ(OutputFormFeed(&handle, &list, 0), OUTPUT_OUT_OF_ORDER);
  ASSERT_EQ(OutputFlush(&handle, &list), 0);
  EXPECT_EQ(test::Hex(test::CopyPieces(list)),
            (std::vector<std::string>{"1B 28 49 01 00 01 1B 28 4A 01 00 00", "0C"}));
  EXPECT_EQ(State(), 16);
  ASSERT_EQ(OutputComplete(&handle), 0);
  EXPECT_EQ(State(), 19);
  EXPECT_EQ(OutputInitPart(&handle, &alternate), OUTPUT_OUT_OF_ORDER);
}

}  // namespace
}  // namespace inkband
