// The reference game server: one UDP socket, a 30 ms tick, authoritative rules and bots.
// Everything is module-level state driven by three calls, so that a test can run the
// server in its own thread-free loop: ServerPoll() drains the socket, ServerTick() advances
// the game by one tick (the tick counter is the server's only clock), and
// ServerHandleDatagram() applies one datagram already sitting in Packet.
//
// The parts: settings.h (options), slots.h (the slot table), maps.h (the rotation),
// match.h (the rules), view.h and bots.h (the bots), wire.cpp (sockets and messages), delivery.h
// (events exactly once), guard.h (what outside input is granted), server.cpp (start-up and the
// order of a tick).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "game/maps.h"
#include "game/match.h"
#include "host/record.h"
#include "host/settings.h"
#include "base/slots.h"

constexpr int MaxEventsPerBatch = 48;

extern int ServerSocket;
// Sees every datagram the server sends, in order, before it goes to the socket (tests and
// the fuzz target; the server works without a socket then).
extern void (*ServerSendHook)(const sockaddr_in& to, const uint8_t* data, int len);

// Sets up the state, loads the rotation and starts the first map; false when no map could
// be loaded. Does not open the socket.
bool ServerInit(const TServerConfig& config);
// Opens the non-blocking socket on config.Port on all interfaces (0: the system picks);
// returns the bound port, or 0 on failure.
uint16_t ServerOpen();
void ServerClose();
// Receives and applies the waiting datagrams, at most a few thousand in one call.
void ServerPoll();
// Applies the datagram of length len in Packet[1..len] that came from peer.
void ServerHandleDatagram(int len, const sockaddr_in& peer);
// One 30 ms step of the game: bots, firing, deaths, respawns, pickups, time-outs, the win
// and the map change, then the outgoing map messages, event batches and snapshots.
void ServerTick();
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
// Sends Packet[1 .. PacketPos-1] to peer.
void SendToPeer(const sockaddr_in& peer);
