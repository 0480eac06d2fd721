// The reference game server: one UDP socket, a 30 ms tick, authoritative rules and bots.
// Everything is module-level state driven by three calls, so that a test can run the
// server in its own thread-free loop: ServerPoll() drains the socket, ServerTick() advances
// the game by one tick (the tick counter is the server's only clock), and
// ServerHandleDatagram() applies one datagram already sitting in Packet.
//
// The rooms, lowest first, each including only those below it (their headers say what
// each owns and may call): base/ (the settings in force, the log, the clock, the slot
// table), game/ (the rules, the rotation, the bots), wire/ (the socket and the messages,
// events exactly once, what outside input is granted), host/ (the options, the settings
// file, the console, the status answers, recordings and replay, the listing of servers and
// the registration with masters). This file and server.cpp are the tick driver above them:
// start-up and the order of a tick, and the answers the lower rooms need from higher ones
// (base/slots.h, wire/wire.h, wire/delivery.h). This header includes the rooms' headers, so
// that a test or a benchmark reaches the whole server through it.
#pragma once

#include "base/slots.h"
#include "game/maps.h"
#include "game/match.h"
#include "host/record.h"
#include "host/settings.h"
#include "wire/delivery.h"
#include "wire/wire.h"

// Sets up the state, loads the rotation and starts the first map; false when no map could
// be loaded. Does not open the socket.
bool ServerInit(const TServerConfig& config);
// One 30 ms step of the game: bots, firing, deaths, respawns, pickups, time-outs, the win
// and the map change, then the outgoing map messages, event batches and snapshots.
void ServerTick();
