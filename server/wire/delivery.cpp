// The event batches and map messages of every human client (the rules are in delivery.h).
#include "wire/delivery.h"

#include <arpa/inet.h>

#include <cstdio>

#include "base/slots.h"
#include "game/maps.h"
#include "game/match.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "net/rle.h"
#include "wire/socket.h"

namespace {

constexpr size_t MaxBatchBytes = 4000;
constexpr size_t MaxQueuedEvents = 1024;
// A client asks for the map on every tick until it has it; one copy in two ticks will do.
constexpr uint32_t MapResendTicks = 2;

std::FILE* EventLogFile = nullptr;

// One line per event and client: the tick, the client's address, its slot and the event's
// bytes in hex. Tests compare it with what the client applied.
void WriteEventLog(int slot, const std::string& event) {
  if (Config.EventLog.empty()) return;
  if (EventLogFile == nullptr) {
    EventLogFile = std::fopen(Config.EventLog.c_str(), "a");
    if (EventLogFile == nullptr) {
      ServerLog("Cannot write the event log " + Printable(Config.EventLog));
      Config.EventLog.clear();
      return;
    }
  }
  const sockaddr_in& peer = Slots[slot].Peer;
  char addr[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, addr, sizeof addr);
  std::fprintf(EventLogFile, "%u %s:%u %d", unsigned(TickCount), addr,
               unsigned(ntohs(peer.sin_port)), slot);
  for (char c : event) std::fprintf(EventLogFile, " %02x", unsigned(uint8_t(c)));
  std::fputc('\n', EventLogFile);
  std::fflush(EventLogFile);
}

// The number the client is known to hold.
uint16_t AckedSeq(const TDelivery& d) {
  return d.InFlightOpen ? uint16_t(d.LastSeq - 1) : d.LastSeq;
}

void ShowCurrentMap(TDelivery& d) {
  d.ShownMapId = CurrentMapId;
  d.MapConfirmed = false;
  d.MapSent = false;
  d.MapDue = false;
}

// The cell rows as the map file has them: the border is repaired by each side itself, after
// it has numbered the pickups that lie on it.
void WriteMapMessage(int slot) {
  TDelivery& d = Slots[slot].Delivery;
  const TMapFile& map = Rotation[MapIndex];
  d.MapSeq = d.LastSeq;
  PacketReset();
  WriteByte(msgMap);
  WriteByte(CurrentMapId);
  WriteWord(d.MapSeq);
  WriteString(map.Name);
  for (const std::string& row : map.Rows) WriteString(RleEncode(row));
  WriteByte(Config.ScoreLimit);
  WriteByte(TeamPlay ? 1 : 0);
  std::vector<TRosterEntry> roster = MapRosterFor(slot);
  WriteByte(uint8_t(roster.size()));
  for (const TRosterEntry& r : roster) {
    WriteByte(r.Slot);
    WriteByte(r.Team);
    WriteString(r.Name);
  }
  SendToPeer(Slots[slot].Peer);
  d.MapSent = true;
  d.MapDue = false;
  d.MapSentAt = TickCount;
}

void SendBatch(int slot) {
  TDelivery& d = Slots[slot].Delivery;
  if (!d.MapConfirmed || TickCount - d.MapSentAt < LateCopyTicks) return;
  if (!d.InFlightOpen) {
    if (d.Queue.empty() || d.LastSeq == 65535) return;
    size_t n = 0, bytes = 0;
    while (n < d.Queue.size() && n < MaxEventsPerBatch &&
           bytes + d.Queue[n].size() + 1 <= MaxBatchBytes)
      bytes += d.Queue[n++].size() + 1;
    d.InFlight.assign(d.Queue.begin(), d.Queue.begin() + long(n));
    d.Queue.erase(d.Queue.begin(), d.Queue.begin() + long(n));
    d.InFlightOpen = true;
    ++d.LastSeq;
  }
  PacketReset();
  WriteByte(msgEvents);
  WriteWord(d.LastSeq);
  WriteByte(uint8_t(d.InFlight.size()));
  for (const std::string& e : d.InFlight) WriteString(e);
  SendToPeer(Slots[slot].Peer);
  d.BatchSentAt = TickCount;
}

}  // namespace

void (*EventQueuedHook)(int slot, const std::string& event) = nullptr;

void CloseEventLog() {
  if (EventLogFile != nullptr) std::fclose(EventLogFile);
  EventLogFile = nullptr;
}

void QueueEvent(int slot, const std::string& event) {
  TDelivery& d = Slots[slot].Delivery;
  // A client that never takes its map never acknowledges: keep only the newest lines.
  if (d.Queue.size() >= MaxQueuedEvents) d.Queue.erase(d.Queue.begin());
  d.Queue.push_back(event);
  WriteEventLog(slot, event);
  if (EventQueuedHook) EventQueuedHook(slot, event);
}

bool KnownSeq(int slot, uint16_t seq) {
  const TDelivery& d = Slots[slot].Delivery;
  return seq == AckedSeq(d) || seq == d.LastSeq || (d.MapSent && seq == d.MapSeq);
}

void StartDelivery(int slot, uint16_t firstSeq) {
  TDelivery& d = Slots[slot].Delivery;
  d.LastSeq = firstSeq;
  d.ShownMapId = CurrentMapId;
  d.MapDue = true;
}

bool TakeUpdate(int slot, uint32_t echoAt, uint8_t action, uint16_t seq) {
  TDelivery& d = Slots[slot].Delivery;
  if (echoAt < d.NewestEcho) return false;
  d.NewestEcho = echoAt;

  if (!d.MapConfirmed) {
    // Until the client has answered a snapshot sent after the map message, the message may
    // still be on its way: a request then is answered by the copy already sent.
    if (!d.MapSent) {
      if (action == 15) d.MapDue = true;
    } else if (echoAt >= d.MapSentAt) {
      if (action != 15 && seq == d.MapSeq)
        d.MapConfirmed = true;
      else
        d.MapDue = true;  // still asking, or the map's id without its number: lost or late
    }
    return true;
  }

  const bool acks = d.InFlightOpen && seq == d.LastSeq;
  if (action != 15 && (acks || seq == AckedSeq(d))) {
    if (acks) {
      d.InFlight.clear();
      d.InFlightOpen = false;
    }
    // Only a newer answer clears an earlier doubt: an older update may arrive after a newer.
    if (d.Stray && echoAt > d.StrayEcho) d.Stray = false;
    return true;
  }
  // A number never sent, an old one, or a request for the map it confirmed.
  if (!d.Stray) {
    d.Stray = true;
    d.StraySince = TickCount;
  }
  d.StrayEcho = echoAt;
  return true;
}

void RefreshMap(int slot) {
  Slots[slot].Delivery.MapRefresh = true;
}

void DeliverTo(int slot) {
  TSlot& s = Slots[slot];
  TDelivery& d = s.Delivery;
  if (d.ShownMapId != CurrentMapId && !d.InFlightOpen) ShowCurrentMap(d);
  if (d.MapRefresh && !d.InFlightOpen) {
    d.MapRefresh = false;
    if (d.MapSent) {
      d.MapConfirmed = false;
      d.MapDue = true;
    }
  }

  if (d.Stray && TickCount - d.StraySince >= StrayTicks) {
    // Whatever it took, it did not come from here. The map message carries the number of
    // the batch in flight, and the batch is given up: the client may have applied it before
    // it went astray, and sent again under another number it would be applied twice.
    if (d.InFlightOpen) {
      ServerLog(Printable(s.Name) + ": " + std::to_string(d.InFlight.size()) +
                " events given up, which it may have had");
      d.InFlight.clear();
      d.InFlightOpen = false;
    }
    if (d.ShownMapId != CurrentMapId) ShowCurrentMap(d);
    d.Stray = false;
    d.MapConfirmed = false;
    d.MapDue = true;
    ServerLog(Printable(s.Name) + " is out of step with its events; the map is sent again");
  }

  if (d.MapConfirmed && !d.InFlightOpen && !d.Queue.empty() && d.LastSeq == 65535 &&
      TickCount - d.BatchSentAt >= LateCopyTicks) {
    d.LastSeq = 0;
    d.MapConfirmed = false;
    d.MapDue = true;
  }

  if (d.MapDue && !d.MapConfirmed && d.ShownMapId == CurrentMapId &&
      (!d.MapSent || TickCount - d.MapSentAt >= MapResendTicks))
    WriteMapMessage(slot);
  SendBatch(slot);
}
