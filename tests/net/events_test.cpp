/*
 * Feeds hand-built event strings straight to HandleEvent and checks the list lines, the sounds and
 * the client fields that result. No socket is opened: the fixture resets the client state, names a
 * few slots and points the sound hook at a recorder. An event starts with a kind byte, and the
 * bytes after it hold slots, a team or weapon number, or text, depending on the kind. Outcomes are
 * read back from the headless window's list, SoundsPlayed and Clients.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/sound.h"
#include "net/events.h"
#include "net_fixture.h"
#include "shell/link.h"
#include "shell/state.h"

namespace {

class EventTest : public ::testing::Test {
 protected:
  // Slots 1 and 24 get names because slot bytes out of range are clamped to them. The two sound
  // numbers differ so that a recorded play tells chat (904) from score (905).
  void SetUp() override {
    ResetClientStateForTests();
    SetDefaultOptions();
    HeadlessWindow() = THeadlessWindow{};
    SetWindowLink(nullptr);
    SndChat = 904;
    SndScore = 905;
    SoundsPlayed.clear();
    SoundPlayHook = RecordSound;
    Clients[1].Name = "One";
    Clients[2].Name = "Two";
    Clients[3].Name = "Three";
    Clients[24].Name = "Last";
  }
  void TearDown() override { SoundPlayHook = nullptr; }
  static std::vector<std::string>& Log() { return HeadlessWindow().Items; }
};

// How many lines the list held each time a sound started: a kind's sound comes before its line.
std::vector<size_t> LinesAtPlay;
void RecordSoundAndLines(unsigned buffer, int source) {
  RecordSound(buffer, source);
  LinesAtPlay.push_back(HeadlessWindow().Items.size());
}

// Ev({4, 2}, "hi all") gives the bytes 4 and 2 followed by the six characters, with no length byte
// in between.
std::string Ev(std::initializer_list<int> bytes, const std::string& tail = "") {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s + tail;
}

TEST_F(EventTest, EachKindMakesItsLine) {
  struct Case {
    std::string event;
    std::string line;  // empty: no line at all
    unsigned sound;    // 0: none
  };
  // In {5, 9, 0, 99} weapon 9 is out of range and comes out as rifle, slot 0 becomes 1 and slot 99
  // becomes 24. Kinds 0, 10, 12 and 255 must leave neither line nor sound.
  const Case cases[] = {
      {Ev({2, 2}), "Two disconnected!", 0},
      {Ev({2}), "One disconnected!", 0},  // the missing slot byte reads 0, clamped to 1
      {Ev({3, 200}), "Last time out!", 0},
      {Ev({4, 2}, "hi all"), "Two: hi all", 904},
      {Ev({4, 3}), "Three: ", 904},
      {Ev({5, 4, 1, 2}), "One > chaingun > Two", 0},
      {Ev({5, 0, 2, 1}), "Two > knife > One", 0},
      {Ev({5, 9, 0, 99}), "One > rifle > Last", 0},
      {Ev({5}), "One > knife > One", 0},
      {Ev({6, 2}), "Two has joined the game!", 0},
      {Ev({7, 24}), "Last has left the game!", 0},
      {Ev({8, 3}), "Three WINS!", 905},
      {Ev({9, 0}), "SS team  WINS!", 905},
      {Ev({9, 1}), "Mutants team  WINS!", 905},
      {Ev({9, 3}), "Officers team  WINS!", 905},
      {Ev({9, 77}), "Officers team  WINS!", 905},
      {Ev({2, 5}), " disconnected!", 0},  // a slot without a name
      {"", "", 0},
      {Ev({0, 1}), "", 0},
      {Ev({10, 1}), "", 0},
      {Ev({12, 1}, "x"), "", 0},
      {Ev({255}), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.event));
    Log().clear();
    SoundsPlayed.clear();
    LinesAtPlay.clear();
    SoundPlayHook = RecordSoundAndLines;
    HandleEvent(c.event);
    EXPECT_EQ(Log(),
              c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    using Plays = std::vector<std::pair<unsigned, int>>;
    const Plays expected = c.sound ? Plays{{c.sound, 0}} : Plays{};
    EXPECT_EQ(SoundsPlayed, expected);
    // The list was emptied before the event, so a recorded size of 0 means the line had not been
    // added when the sound started.
    EXPECT_EQ(LinesAtPlay, std::vector<size_t>(expected.size(), 0));
  }
}

TEST_F(EventTest, ConnectedStoresTeamAndNameBeforeTheLine) {
  // SetUp called slot 3 "Three", so "Ann Lee connected!" can only appear if the new name is stored
  // before the line is built.
  HandleEvent(Ev({1, 3, 2}, "Ann Lee"));
  EXPECT_EQ(Clients[3].Team, 2);
  EXPECT_EQ(Clients[3].Name, "Ann Lee");
  HandleEvent(Ev({1, 0, 9}, "Bo"));  // slot 1, team limited to 3
  EXPECT_EQ(Clients[1].Team, 3);
  EXPECT_EQ(Clients[1].Name, "Bo");
  HandleEvent(Ev({1, 2}));  // no team byte, no name
  EXPECT_EQ(Clients[2].Team, 0);
  EXPECT_EQ(Clients[2].Name, "");
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"Ann Lee connected!", "Bo connected!", " connected!"}));
  EXPECT_TRUE(SoundsPlayed.empty());
}

TEST_F(EventTest, ChatSoundFollowsTheOption) {
  Options.ChatSound = 0;
  HandleEvent(Ev({4, 1}, "quiet"));
  EXPECT_EQ(Log(), std::vector<std::string>{"One: quiet"});
  EXPECT_TRUE(SoundsPlayed.empty());
}

}  // namespace
