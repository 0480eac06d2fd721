// What the server grants to outside input: how often an address is answered, how many
// players it may bring, how fast a player may chat, and the log of what was refused, one
// line per address once a burst is over (or every few seconds while it lasts) with a
// count, instead of one line per datagram. No
// path here allocates for a refused datagram: a flood costs a table lookup each.
//
// The answers to addresses that hold no slot (proofs, refusals, reminders) are counted in a
// fixed table, each address in a place of its own near a keyed hash of it. A place is given
// to another address only once its allowance has refilled, when forgetting it changes
// nothing: so a flood from many addresses cannot make the server answer one afresh, no
// source address, forged or not, is sent more than AnswerBurst answers at once and then one
// a second of each kind, and a flood does not spend a real client's answers. Only when every
// place near an address's hash is busy (thousands of addresses at once) does it share one.
#pragma once

#include <netinet/in.h>

#include <cstdint>

// A player's chat allowance (TChatBudget) is part of its slot (base/slots.h).
enum TRefusal {
  rfUnanswered,  // beyond the allowance
  rfVersion,
  rfFull,
  rfAddress,
  rfKicked,
  rfUnproven,  // answered, but never echoed the proof (see admit.h)
  rfResting,   // its session ended a moment ago (see admit.h)
  RefusalKinds
};

// True when a connect from peer's address may be answered now (four at once, then one a
// second); takes one answer from that address's allowance.
bool MayAnswer(const sockaddr_in& peer);
// The same for telling a stranger that it is not in the game, from an allowance of its own,
// so that the updates of a client just dropped do not use up its next connect's answer.
bool MayRemind(const sockaddr_in& peer);
// Counts a connect attempt that was refused, for the next log line about its address.
void CountRefusal(const sockaddr_in& peer, TRefusal why);
// True when the player in slot may say one more line now; otherwise the line is counted.
bool MayChat(int slot);
// Once a tick: writes the log lines that are due.
void GuardTick();
// Forgets every address (a fresh start of the server).
void GuardReset();
