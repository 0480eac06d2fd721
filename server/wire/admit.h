// Proof of address before a slot. A connect is not a player yet: the server answers it with
// a proof, a snapshot of 7 bytes (no players, no pickups, the slot it would get) whose tick
// word is the tick count plus a secret offset of this connect. The unchanged client takes
// any snapshot as the end of connecting and echoes its tick word in every update from then
// on; an update from that address and port that echoes the word of a proof sent to it shows
// that it receives the server's datagrams, and only then does it get a slot, with the
// offset kept for all its snapshots (see wire.cpp). Until then it holds nothing: no slot, no
// stream of snapshots, no bot pushed out.
//
// How strong: the offset is random and a multiple of 8 (the shot spread reads the tick word
// modulo 8 on both sides), so an off-path forger guesses one of 8192 values; a pending connect
// takes at most MaxWrongEchoes wrong echoes per proof sent, and proofs go out at most four at
// once and then one a second per source address (guard.h).
//
// Pending connects are bounded in number (MaxPending, the oldest goes first) and time
// (PendingTicks); one that expires unproven is counted in the log as a refusal.
//
// An address and port whose session ended is not answered at all for LateCopyTicks (it
// "rests"): the client must not start over while copies of its old session's messages may
// still reach it. Its next session's batch numbers go on from the last one of the old.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

constexpr int MaxPending = 256;
constexpr uint32_t PendingTicks = 167;  // 5 s
constexpr int MaxWrongEchoes = 8;

// What a proved connect asked for.
struct TGrant {
  sockaddr_in Peer;
  std::string Name;
  uint8_t Team;
  uint16_t Offset;       // the session's tick offset
  uint32_t FirstSentAt;  // tick count of the first proof sent to it
  uint32_t ProvedTick;   // tick count of the proof that was echoed
};

enum TProof { prStranger, prPending, prProved };

// Random bits from the system (the secrets: offsets, first batch numbers).
uint32_t SecretBits();
// Forgets every pending connect and ended session (a fresh start of the server).
void AdmitReset();
// A connect that may be let in, from a peer that holds no slot; its answer allowance is
// taken already. Records it (name and team of the latest connect) and sends a proof.
void AdmitConnect(const sockaddr_in& peer, const std::string& name, uint8_t team, uint8_t slotHint);
// An update from a peer that holds no slot. prProved: it echoes a proof (grant filled, the
// record gone); prPending: a pending connect of that peer, not proved by this echo (a fresh
// proof is sent within the allowance); prStranger: nothing is known of it.
TProof AdmitUpdate(const sockaddr_in& peer, uint16_t echo, TGrant& grant);
bool IsPending(const sockaddr_in& peer);
// Once a tick: expires pending connects and ended sessions.
void AdmitTick();
// A human's session ended (any way): remembers its last batch number.
void RememberSession(const sockaddr_in& peer, uint16_t lastSeq);
// True for LateCopyTicks after peer's session ended.
bool Resting(const sockaddr_in& peer);
// The last batch number of peer's latest session, while it is remembered.
bool EarlierSeq(const sockaddr_in& peer, uint16_t& lastSeq);
// The tick word the snapshots of a session with this offset carry now.
uint16_t SessionTickWord(uint16_t offset);
