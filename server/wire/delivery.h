// Game events to every human client exactly once and in order, over a network that loses,
// repeats, reorders and delays datagrams in both directions by up to 10 s (LateCopyTicks).
// The client keeps one number, the highest batch it applied: it applies a batch only when
// the batch's number is above it (and only while it holds the map its snapshots name), and
// a map message sets the number outright. Everything here follows from that:
// - One batch is in flight at a time; it keeps its number and content and is sent again
//   every tick until an update echoes its number. Only that number is taken as an
//   acknowledgement: a number never sent (forged, corrupt) is not; and only from an update
//   that answers a snapshot of this session (wire.cpp), so a forger must guess both.
// - A session's first number is secret (random below 32768), or, when the same address and
//   port had a session that ended lately, the last number of that one: a late copy of any
//   of its batches is refused by the client in the new session.
// - The numbers go on across map messages: a map message carries the last number used, so
//   the client refuses any late copy of an earlier batch, whatever map it came from.
// - A map message is sent only while no batch is in flight, so that the number it sets is
//   one the client is known to hold; a client is shown a new map only then.
// - A late copy of a map message would set the client's number back below batches it has
//   applied: no batch follows a map message until its copies must have arrived. The first
//   map message of a session goes out at once, unasked.
// - At 65535 the numbers restart with a map message at 0, once every copy of the old numbers
//   must have arrived; the events wait meanwhile.
// - A client that keeps echoing a number the server never sent (it took a forged batch), or
//   keeps asking for a map it has confirmed, is brought back into step with a map message
//   that carries the number of the batch in flight. That batch is given up, not sent again
//   under a new number: the client may have applied it already, and would take it twice.
// - When a session ends its address and port rest for LateCopyTicks (admit.h): no reconnect
//   and no proof goes there, so that the client starts over only once every copy of the old
//   session's datagrams must have arrived.
// - Late copies of updates change nothing: an update that answers an older snapshot than
//   one already taken is ignored.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/frame.h"

// How long the network may hold a copy of a datagram: after that it is taken as lost.
constexpr uint32_t LateCopyTicks = 350;  // 10.5 s: a tick may come early after a stall
// How long a client must stay out of step before a map message is sent to bring it back.
constexpr uint32_t StrayTicks = 33;
constexpr int MaxEventsPerBatch = 48;

// Each client's side of this (TDelivery) is part of its slot (base/slots.h).

// Sees every event queued for a human client, with its slot (the fuzz target).
extern void (*EventQueuedHook)(int slot, const std::string& event);
// Closes the --event-log file; the next event opens it again.
void CloseEventLog();
// Queues one event for the human in slot (and writes it to --event-log when set).
void QueueEvent(int slot, const std::string& event);
// Takes the delivery fields of an update from slot: echoAt is the tick count of the
// snapshot it answers, seq the client's number. False when the update is older than one
// already taken, so that the caller ignores the rest of it too.
bool TakeUpdate(int slot, uint32_t echoAt, uint8_t action, uint16_t seq);
// Whether seq is a number the client in slot may hold: the one it is known to hold, the
// batch in flight's, or the latest map message's.
bool KnownSeq(int slot, uint16_t seq);
// A new session in slot: its first batch number and the map shown at once.
void StartDelivery(int slot, uint16_t firstSeq);
// Sends the map message again (its roster changed) before any later event; it waits for
// the batch in flight.
void RefreshMap(int slot);
// The tick's messages to the human in slot: the map message when due, the batch in
// flight. The snapshot follows (its map id is ShownMapId).
void DeliverTo(int slot);

// --- Asked of the host, answered by the tick driver (server.cpp) --------------------------

// The roster of a map message for the client in slot (the recorder knows the recorded
// players of a replay and the console's "Server" name).
std::vector<TRosterEntry> MapRosterFor(int slot);
