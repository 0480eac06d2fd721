// Pending connects, their proofs, and the sessions that ended a moment ago (see admit.h).
#include "wire/admit.h"

#include <sys/random.h>

#include <algorithm>
#include <ctime>

#include "base/base.h"
#include "game/match.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "wire/delivery.h"
#include "wire/guard.h"
#include "wire/socket.h"

namespace {

struct TPending {
  bool Used;
  sockaddr_in Peer;
  char Name[33];
  uint8_t NameLen, Team;
  uint8_t SlotHint;      // the slot the latest connect would get, which its proofs name
  uint16_t Offset;
  uint32_t Since;        // tick count of the first proof
  uint16_t Words[2];     // the tick words of the latest two proofs, and their tick counts
  uint32_t Ticks[2];
  int Sent;              // proofs sent
  int Wrong;             // wrong echoes since the latest proof
};

// The sessions that ended: their last batch number is kept three times as long as the
// address rests, so that a session that begins once it may has a number to go on from.
struct TEnded {
  bool Used;
  sockaddr_in Peer;
  uint16_t LastSeq;
  uint32_t At;
};
constexpr int MaxEnded = 64;
constexpr uint32_t EndedKeptTicks = 3 * LateCopyTicks;

TPending Pending[MaxPending];
TEnded Ended[MaxEnded];
uint32_t FallbackState = 0x9E3779B9u;

bool SamePeer(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

TPending* FindPending(const sockaddr_in& peer) {
  for (TPending& p : Pending)
    if (p.Used && SamePeer(p.Peer, peer)) return &p;
  return nullptr;
}

TEnded* FindEnded(const sockaddr_in& peer) {
  for (TEnded& e : Ended)
    if (e.Used && SamePeer(e.Peer, peer)) return &e;
  return nullptr;
}

void SendProof(TPending& p) {
  const uint16_t word = SessionTickWord(p.Offset);
  p.Words[1] = p.Words[0];
  p.Ticks[1] = p.Ticks[0];
  p.Words[0] = word;
  p.Ticks[0] = TickCount;
  ++p.Sent;
  p.Wrong = 0;
  // The client reads zeros for the health, armour, ammunition and weapon left out; the
  // first snapshot of the slot brings them.
  PacketReset();
  WriteByte(msgSnapshot);
  WriteWord(word);
  WriteByte(CurrentMapId);
  WriteByte(0);
  WriteByte(0);
  WriteByte(p.SlotHint);
  SendToPeer(p.Peer);
}

}  // namespace

uint32_t SecretBits() {
  uint32_t v = 0;
  if (getrandom(&v, sizeof v, 0) == sizeof v) return v;
  // No entropy to be had: a secret that is at least not the same on every start.
  FallbackState = FallbackState * 1664525u + 1013904223u + uint32_t(std::time(nullptr));
  return FallbackState;
}

void AdmitReset() {
  for (TPending& p : Pending) p = TPending{};
  for (TEnded& e : Ended) e = TEnded{};
}

uint16_t SessionTickWord(uint16_t offset) {
  // During a replay the tick word is the recording's; its remainder modulo 8 is kept, so
  // that shots spread on the client as they did when they were recorded.
  const uint16_t shift = uint16_t(TickWord - uint16_t(TickCount)) & 7;
  return uint16_t(TickCount + offset + shift);
}

void AdmitConnect(const sockaddr_in& peer, const std::string& name, uint8_t team,
                  uint8_t slotHint) {
  TPending* p = FindPending(peer);
  if (p == nullptr) {
    TPending* oldest = nullptr;
    for (TPending& q : Pending) {
      if (!q.Used) {
        p = &q;
        break;
      }
      if (oldest == nullptr || q.Since < oldest->Since) oldest = &q;
    }
    if (p == nullptr) {  // a real client proves within a round trip; a forger never does
      CountRefusal(oldest->Peer, rfUnproven);
      p = oldest;
    }
    *p = TPending{};
    p->Used = true;
    p->Peer = peer;
    p->Offset = uint16_t(SecretBits() & ~7u);
    p->Since = TickCount;
  }
  p->NameLen = uint8_t(std::min<size_t>(name.size(), 32));
  for (int i = 0; i < p->NameLen; ++i) p->Name[i] = name[size_t(i)];
  p->Team = team;
  p->SlotHint = slotHint;
  SendProof(*p);
}

TProof AdmitUpdate(const sockaddr_in& peer, uint16_t echo, TGrant& grant) {
  TPending* p = FindPending(peer);
  if (p == nullptr) return prStranger;
  // Past MaxWrongEchoes it is guessing: no echo counts until the next proof.
  for (int i = 0; p->Wrong < MaxWrongEchoes && i < std::min(p->Sent, 2); ++i) {
    if (echo != p->Words[i]) continue;
    grant.Peer = p->Peer;
    grant.Name.assign(p->Name, p->NameLen);
    grant.Team = p->Team;
    grant.Offset = p->Offset;
    grant.FirstSentAt = p->Since;
    grant.ProvedTick = p->Ticks[i];
    *p = TPending{};
    return prProved;
  }
  ++p->Wrong;
  // A late snapshot of an earlier session may have reached the client after the proof: it
  // echoes that one now. A fresh proof puts it right.
  if (MayAnswer(peer)) SendProof(*p);
  return prPending;
}

bool IsPending(const sockaddr_in& peer) {
  return FindPending(peer) != nullptr;
}

void AdmitTick() {
  for (TPending& p : Pending) {
    if (p.Used && TickCount - p.Since >= PendingTicks) {
      CountRefusal(p.Peer, rfUnproven);
      p = TPending{};
    }
  }
  for (TEnded& e : Ended)
    if (e.Used && TickCount - e.At >= EndedKeptTicks) e = TEnded{};
}

void RememberSession(const sockaddr_in& peer, uint16_t lastSeq) {
  TEnded* e = FindEnded(peer);
  for (int i = 0; e == nullptr || (e->Used && !SamePeer(e->Peer, peer)); ++i) {
    if (i == MaxEnded) break;  // e is the oldest
    TEnded& f = Ended[i];
    if (!f.Used || e == nullptr || f.At < e->At) e = &f;
  }
  *e = TEnded{true, peer, lastSeq, TickCount};
}

bool Resting(const sockaddr_in& peer) {
  const TEnded* e = FindEnded(peer);
  return e != nullptr && TickCount - e->At < LateCopyTicks;
}

bool EarlierSeq(const sockaddr_in& peer, uint16_t& lastSeq) {
  const TEnded* e = FindEnded(peer);
  if (e == nullptr) return false;
  lastSeq = e->LastSeq;
  return true;
}
