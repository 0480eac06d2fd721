// Every event the server emits for a client reaches it exactly once and in order, whatever
// happens to the datagrams on the way. Each case runs the same game (Beta chats, Alpha
// listens, perhaps a map change) with one fault between the server and Alpha, and compares
// what Alpha applied, by the client's rule, with what the server's event log says it
// emitted for Alpha.
#include <functional>

#include "harness.h"
#include "support/event_log.h"

using namespace srvtest;

namespace {

class Delivery;

struct TFaultCase {
  const char* Name;
  int MapChangeAt;  // tick of the scenario at which the next map starts, -1 for none
  int Maps;         // map messages Alpha takes during the scenario, -1: any number
  bool Wraps;       // the batch numbers run out and start again
  bool GivesUp;     // the client takes a forged batch: the batch in flight may be given up
  // Before the server's poll of tick i: what Alpha sends besides its update.
  std::function<void(Delivery&, int i)> Before;
  // What the server sent Alpha in tick i, to be changed in place; the copies the case
  // holds back in Late come after it.
  std::function<void(Delivery&, int i, std::vector<std::string>& got)> After;
};

void PrintTo(const TFaultCase& c, std::ostream* os) {
  *os << c.Name;
}

// Long enough for a wrap: the last numbers' copies, then the new map message's, expire.
constexpr int ScenarioTicks = 180 + 3 * int(LateCopyTicks);
constexpr int ChatUntil = 250;  // a line every nine ticks stays within the chat allowance

bool IsCode(const std::string& d, uint8_t code) {
  return !d.empty() && uint8_t(d[0]) == code;
}
void DropCode(std::vector<std::string>& got, uint8_t code) {
  std::erase_if(got, [code](const std::string& d) { return IsCode(d, code); });
}

class Delivery : public ServerFixture, public ::testing::WithParamInterface<TFaultCase> {
 public:
  // The events the server's log has for the client on this socket, in order.
  static std::vector<std::string> Emitted(const TClientSock& c) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(c.Fd, reinterpret_cast<sockaddr*>(&a), &len);
    return EventsLoggedFor("events.log", "127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  }

  std::unique_ptr<TClientSock> A, B;
  uint8_t SA = 0, SB = 0;
  std::vector<std::string> Kept;                  // datagrams a case holds back
  std::vector<std::pair<int, std::string>> Late;  // and when it lets them through
  bool Done = false;
};

TEST_P(Delivery, EveryEventArrivesOnceAndInOrder) {
  const TFaultCase& fault = GetParam();
  TServerConfig config;
  config.EventLog = "events.log";
  Start(config);
  A = std::make_unique<TClientSock>(Port);
  B = std::make_unique<TClientSock>(Port);
  SA = Join(*A, "Alpha");
  SB = Join(*B, "Beta");
  const int mapsBefore = A->MapsReceived;
  const uint8_t firstMap = A->MapId;
  int said = 0;
  for (int i = 0; i < ScenarioTicks; ++i) {
    if (i % 9 == 0 && i < ChatUntil) {
      B->Send(Chat("line " + std::to_string(i)));
      ++said;
    }
    if (i == fault.MapChangeAt) Intermission = 1;
    A->SendUpdate(0);
    B->SendUpdate(0);
    if (fault.Before) fault.Before(*this, i);
    PollServer();
    ServerTick();
    std::vector<std::string> got = A->Drain(50);
    if (fault.After) fault.After(*this, i, got);
    for (auto it = Late.begin(); it != Late.end();) {
      if (it->first > i) {
        ++it;
        continue;
      }
      got.push_back(it->second);
      it = Late.erase(it);
    }
    A->Take(got);
    B->Take(B->Drain(50));
  }
  std::vector<std::string> emitted = Emitted(*A);
  int chats = 0;
  for (const std::string& e : emitted) chats += e[0] == 4;
  ASSERT_EQ(chats, said) << "the server emitted every line said";
  if (fault.GivesUp) {
    // Never twice, never out of order: what is missing is one run of at most a batch.
    size_t head = 0, tail = 0;
    while (head < A->Applied.size() && head < emitted.size() && A->Applied[head] == emitted[head])
      ++head;
    while (tail < A->Applied.size() - head && tail < emitted.size() - head &&
           A->Applied[A->Applied.size() - 1 - tail] == emitted[emitted.size() - 1 - tail])
      ++tail;
    EXPECT_EQ(head + tail, A->Applied.size());
    EXPECT_LE(emitted.size() - A->Applied.size(), size_t(MaxEventsPerBatch));
  } else {
    EXPECT_EQ(A->Applied, emitted);
  }
  EXPECT_EQ(B->Applied, Emitted(*B));
  if (fault.MapChangeAt >= 0) {
    EXPECT_NE(A->MapId, firstMap);
  }
  if (fault.Maps >= 0) {
    EXPECT_EQ(A->MapsReceived - mapsBefore, fault.Maps);
  }
  if (fault.Wraps) {
    EXPECT_TRUE(Done);
    EXPECT_LT(A->EventSeq, 1000);
  }
  EXPECT_EQ(A->MapId, A->ServerMapId);
}

// Holds the batches to Alpha back from tick `from` for `ticks` ticks.
void LoseBatches(std::vector<std::string>& got, int i, int from, int ticks) {
  if (i >= from && i < from + ticks) DropCode(got, 109);
}

const TFaultCase Cases[] = {
    {"Nothing", -1, 0, false, false, nullptr, nullptr},
    {"LateDuplicateMapRequest", -1, 0, false, false,
     [](Delivery& t, int i) {
       // A request answering a snapshot from long ago, and one from a client that already
       // confirmed the map, while a batch is on its way.
       if (i == 30) t.A->Send(Update(uint16_t(t.A->Tick - 90), 0, 15, 0, 0, 0));
       if (i == 31) t.A->Send(Update(t.A->Tick, 0, 15, 0, 0, t.A->EventSeq));
     },
     [](Delivery&, int i, std::vector<std::string>& got) { LoseBatches(got, i, 27, 7); }},
    {"ForgedAcknowledgement65535WhileABatchIsInFlight", -1, 0, false, false,
     [](Delivery& t, int i) {
       if (i == 30) t.A->Send(Update(t.A->Tick, 0, 0, 0, 0, 65535));
     },
     [](Delivery&, int i, std::vector<std::string>& got) { LoseBatches(got, i, 27, 7); }},
    {"AcknowledgementOfABatchNeverSentWhileOneIsInFlight", -1, 0, false, false,
     [](Delivery& t, int i) {
       if (i >= 30 && i < 33) t.A->Send(Update(t.A->Tick, 0, 0, 0, 0, uint16_t(t.A->EventSeq + 2)));
     },
     [](Delivery&, int i, std::vector<std::string>& got) { LoseBatches(got, i, 27, 7); }},
    {"AcknowledgementOfABatchNeverSent", -1, 0, false, false,
     [](Delivery& t, int i) {
       if (i == 40) t.A->Send(Update(t.A->Tick, 0, 0, 0, 0, uint16_t(t.A->EventSeq + 1)));
     },
     nullptr},
    {"ForgedBatch65535TakenByTheClient", -1, 1, false, true, nullptr,
     [](Delivery&, int i, std::vector<std::string>& got) {
       LoseBatches(got, i, 28, 4);
       if (i == 30) got.push_back(std::string("\x6d\xff\xff\x00", 4));
     }},
    {"LossOfTheMapMessage", 20, 1, false, false, nullptr,
     [](Delivery& t, int, std::vector<std::string>& got) {
       if (t.Kept.empty())
         for (const std::string& d : got)
           if (IsCode(d, 108)) t.Kept.push_back(d);
       if (t.Kept.size() == 1 && !t.Late.empty()) return;
       if (!t.Kept.empty() && t.Late.empty()) {
         DropCode(got, 108);
         t.Late.emplace_back(1 << 30, "");  // marks the first copy as lost
       }
     }},
    {"LateCopyOfThePreviousMapsBatch", 60, 1, false, false, [](Delivery&, int) {},
     [](Delivery& t, int i, std::vector<std::string>& got) {
       for (const std::string& d : got)
         if (IsCode(d, 109) && i < 60) t.Kept.push_back(d);
       if (i == 140 || i == 300)
         for (const std::string& d : t.Kept) got.push_back(d);
     }},
    {"MapChangeWithABatchInFlight", 40, 1, false, false, nullptr,
     [](Delivery&, int i, std::vector<std::string>& got) { LoseBatches(got, i, 36, 9); }},
    {"EveryDatagramTwiceTheSecondCopyLate", 40, -1, false, false, nullptr,
     [](Delivery& t, int i, std::vector<std::string>& got) {
       // Map messages included, up to ten seconds late: a late copy of one would set the
       // client's number back.
       for (const std::string& d : got)
         if (!d.empty() && d[0] != char(110))
           t.Late.emplace_back(i + 3 + i * 37 % int(LateCopyTicks - 4), d);
     }},
    {"BatchNumbersWrapAt65535", -1, 1, true, false,
     [](Delivery& t, int i) {
       // The numbering as it stands after a long game: the client has applied up to its
       // own number, and the server goes on from just below the end.
       TDelivery& d = Slots[t.SA].Delivery;
       if (!t.Done && i >= 10 && !d.InFlightOpen) d.LastSeq = 65533, t.Done = true;
     },
     nullptr},
    {"WrapWithEveryOtherBatchLost", 90, -1, true, false,
     [](Delivery& t, int i) {
       TDelivery& d = Slots[t.SA].Delivery;
       if (!t.Done && i >= 10 && !d.InFlightOpen) d.LastSeq = 65530, t.Done = true;
     },
     [](Delivery&, int i, std::vector<std::string>& got) {
       if (i % 2) DropCode(got, 109);
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, Delivery, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TFaultCase>& p) {
                           return std::string(p.param.Name);
                         });

}  // namespace
