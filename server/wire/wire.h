// The wire, the room above the game: the UDP socket, the datagrams clients send, checked
// for their exact shape, and what they are sent (wire.cpp: connects, updates, chat,
// snapshots); every event to every client exactly once and in order (delivery.h); what
// outside input is granted (guard.h); the proof of address before a slot (admit.h); the
// socket and every datagram sent (socket.h), below the others. It works on the slot table
// (base/slots.h) and calls the game (game/match.h) to apply what a client asks; it includes
// nothing of the host. The answers it needs from the host (below, and one in delivery.h)
// are given by the tick driver (server.cpp).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "base/frame.h"
#include "wire/socket.h"

// Receives and applies the waiting datagrams, at most a few thousand in one call.
void ServerPoll();
// Applies the datagram of length len in Packet[1..len] that came from peer.
void ServerHandleDatagram(int len, const sockaddr_in& peer);
// Tells every human client to reconnect (a clean stop) and closes the socket.
void ServerShutdown();

// Forgets what the wire knew of earlier runs: addresses, the event log file.
void WireReset();
// The wire's parts of a tick (wire.cpp): a human silent for too long is dropped (true when
// slot was); then every human is sent what it is due, with frame as its snapshot's players
// and pickups.
bool DropIfSilent(int slot);
void SendToClients(const TFrame& frame);
// Takes a slot out of the game: a human is told to reconnect, and every client sees the
// slot disconnect.
void RemoveFromGame(int slot);

// --- Asked of the host, answered by the tick driver (server.cpp) --------------------------

// A kicked client's address, refused for a while (the console's kick).
bool KickedAddress(const sockaddr_in& peer);
// A recording is being played instead of a match: a client who connects only watches.
bool ServingReplay();
// A status query in Packet[1..len] from peer; nowMs is the server's clock.
void StatusQueryArrived(int len, const sockaddr_in& peer, uint64_t nowMs);
