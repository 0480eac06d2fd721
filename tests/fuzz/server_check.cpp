// The checks of the server's datagrams and slot table (see server_check.h).
#include "server_check.h"

#include <cstdio>
#include <cstdlib>

#include "net/rle.h"
#include "server.h"

namespace {

// The limit counts bytes and is inclusive. An empty string passes, so callers that need a name
// test for emptiness themselves.
bool CleanText(const std::string& s, size_t most) {
  return s.size() <= most && s.find('\0') == std::string::npos;
}

void CheckEvent(const std::string& e) {
  Check(!e.empty(), "empty event");
  const uint8_t kind = uint8_t(e[0]);
  // The size test comes first, so an event too short to hold byte i gives false instead of a read
  // past its end.
  auto slot = [&](size_t i) { return e.size() > i && e[i] >= 1 && e[i] <= MaxSlots; };
  switch (kind) {
    case 1:
      // Four bytes at least leave a name of one byte or more from offset 3. Since a failed Check
      // never returns, the substr below always starts inside the string.
      Check(e.size() >= 4 && slot(1) && uint8_t(e[2]) <= 3, "connect event");
      Check(CleanText(e.substr(3), 32), "name longer than 32 or with NUL");
      break;
    case 4:
      Check(e.size() >= 2 && slot(1), "chat event");
      Check(CleanText(e.substr(2), 80), "chat longer than 80 or with NUL");
      break;
    case 5:
      Check(e.size() == 4 && e[1] >= 1 && e[1] <= 5 && slot(2) && slot(3), "frag event");
      break;
    case 9:
      Check(e.size() == 2 && uint8_t(e[1]) <= 3, "team win event");
      break;
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
      Check(e.size() == 2 && slot(1), "slot event");
      break;
    default:
      Fail("unknown event kind");
  }
}

}  // namespace

// The abort makes libFuzzer report a crash and keep the input that led here.
void Fail(const char* what) {
  std::fprintf(stderr, "server_fuzz: %s\n", what);
  std::abort();
}

// The parser starts behind the code byte, and each case must read its fields in wire order, even
// those it doesn't judge, because End at the bottom accepts only a datagram used up to its last
// byte.
void CheckMessage(const sockaddr_in& to, const std::string& d) {
  Check(!d.empty(), "empty datagram");
  TParse r{d};
  switch (uint8_t(d[0])) {
    case 108: {
      Check(r.Byte() != 0, "map id 0");
      r.Word();
      Check(!r.Str().empty(), "map without a name");
      for (int y = 0; y < 64; ++y) Check(RleDecode(r.Str()).size() == 64, "map row not 64 cells");
      r.Byte();
      Check(r.Byte() <= 1, "team flag");
      const int n = r.Byte();
      Check(n <= MaxSlots, "roster too long");
      for (int i = 0; i < n; ++i) {
        const uint8_t slot = r.Byte();
        Check(slot >= 1 && slot <= MaxSlots && r.Byte() <= 3, "roster entry");
        const std::string name = r.Str();
        Check(!name.empty() && CleanText(name, 32), "roster name");
      }
      break;
    }
    case 109: {
      r.Word();
      const int n = r.Byte();
      Check(n >= 1 && n <= MaxEventsPerBatch, "batch size");
      for (int i = 0; i < n; ++i) CheckEvent(r.Str());
      break;
    }
    case 110: {
      r.Word();
      Check(r.Byte() != 0, "snapshot of map 0");
      const int n = r.Byte();
      Check(n <= MaxSlots, "too many players");
      // Seven bytes are the code, two of tick, the map, the player count, the pickup count and the
      // slot. A full snapshot is longer even with no players or pickups: its own block alone takes
      // six bytes after the pickup count.
      if (n == 0 && d.size() == 7) {
        // A proof of address for a connect: no pickups, the slot it would get, nothing more.
        // A slot holder is always among the players.
        Check(r.Byte() == 0, "a proof with pickups");
        const uint8_t hint = r.Byte();
        Check(hint >= 1 && hint <= MaxSlots, "proof's slot");
        break;
      }
      bool seen[MaxSlots + 1] = {};
      for (int i = 0; i < n; ++i) {
        const uint8_t slot = r.Byte(), state = r.Byte();
        Check(slot >= 1 && slot <= MaxSlots && !seen[slot], "player slot");
        seen[slot] = true;
        Check(state >= 1 && state <= 4, "player state");
        r.Byte();
        // An entry grows with its state: 3 bytes in all for state 1, 4 for state 2, 10 for state 3
        // and 11 for state 4. One wrong condition here would shift every later field.
        if (state >= 2) r.Byte();
        if (state >= 3) r.Word(), r.Word(), Check(r.Word() < 360, "facing");
        if (state == 4) {
          const uint8_t w = r.Byte();
          Check(w >= 1 && w <= 5, "weapon");
        }
      }
      const int items = r.Byte();
      for (int i = 0; i < items; ++i) {
        const uint8_t k = r.Byte();
        Check(k >= 1 && k <= ItemCount, "item index");
      }
      const uint8_t self = r.Byte();
      // This compares with the slot table as it stands at the time of the check, not of the send.
      Check(self >= 1 && self <= MaxSlots && Slots[self].Used && SameAddress(Slots[self].Peer, to),
            "own block names another slot");
      for (int i = 0; i < 4; ++i) r.Byte();
      const uint8_t w = r.Byte();
      Check(w >= 1 && w <= 5, "own weapon");
      break;
    }
    // These carry nothing but the code, so End requires a length of one.
    case 111:
    case 113:
      break;
    case 112:
      Check(r.Byte() == 24, "wrong version answer");
      break;
    case 121:
      CheckStatusAnswer(d);
      // Returns past End: the other function parses with a reader of its own, and this one still
      // stands at byte 1.
      return;
    default:
      Fail("unknown message code");
  }
  r.End();
}

void CheckStatusAnswer(const std::string& d) {
  Check(!d.empty() && uint8_t(d[0]) == 121, "status answer code");
  TParse r{d};
  for (int i = 0; i < 4; ++i) r.Byte();
  Check(r.Byte() == 24, "status version");
  Check(CleanText(r.Str(), 32), "server name longer than 32 or with NUL");
  Check(!r.Str().empty(), "status without a map");
  const int players = r.Byte();
  Check(players <= MaxSlots && r.Byte() <= MaxSlots, "status player counts");
  Check(r.Byte() <= players, "more bots than players");
  Check(r.Byte() <= 1, "status team flag");
  r.Byte();
  int last = 0;
  for (int i = 0; i < players; ++i) {
    const uint8_t slot = r.Byte();
    // Starting from 0, the strict comparison rejects slot 0 and repeats as well as disorder: 2, 5,
    // 5 fails at the third entry.
    Check(slot > last && slot <= MaxSlots, "status players out of slot order");
    last = slot;
    Check(r.Byte() <= 3, "status team");
    r.Byte();
    r.Byte();
    const uint8_t state = r.Byte();
    Check(state >= 1 && state <= 3, "status player state");
    const std::string name = r.Str();
    Check(!name.empty() && CleanText(name, 32), "status player name");
  }
  r.End();
}

void CheckSlots() {
  int used = 0;
  for (int i = 1; i <= MaxSlots; ++i) {
    const TSlot& s = Slots[i];
    if (!s.Used) {
      Check(s.Name.empty() && s.Delivery.Queue.empty() && !s.Delivery.InFlightOpen,
            "a free slot keeps state");
      continue;
    }
    // Counted before bots are skipped, so they too take up places under MaxPlayers.
    ++used;
    Check(!s.Name.empty() && s.Name.size() <= 32 && s.Name.find('\0') == std::string::npos,
          "slot name");
    Check(s.Team <= 3 && s.State >= psSpectator && s.State <= psAlive, "slot team or state");
    if (s.Bot) continue;
    // The equality works both ways: an open batch must hold events, and a closed one must have
    // left none behind.
    Check(s.Delivery.InFlightOpen == !s.Delivery.InFlight.empty(), "batch in flight");
    int fromAddress = 0;
    for (int j = 1; j <= MaxSlots; ++j) {
      if (j == i || !Slots[j].Used || Slots[j].Bot) continue;
      Check(!SameAddress(Slots[j].Peer, s.Peer), "two slots for one peer");
      // Ports are ignored here and the comparison adds 0 or 1. The slot itself isn't counted,
      // hence the + 1 below: with PerAddress 2, one other player from the address passes and two
      // fail.
      fromAddress += Slots[j].Peer.sin_addr.s_addr == s.Peer.sin_addr.s_addr;
    }
    Check(fromAddress + 1 <= Config.PerAddress, "too many players from one address");
  }
  Check(used <= Config.MaxPlayers, "more players than slots");
}
