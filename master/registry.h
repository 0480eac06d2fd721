// The list itself: the servers listed, the checks under way, the limits per source address,
// and the servers.json document. No HTTP here: the HTTP side (http.cpp) hands in a
// registration with an opaque waiter and is told, through CheckDone, how it ended.
//
// A registration for A:N (A the request's source address) sends one status query with a
// fresh random challenge to A:N, and once more after half the check time when nothing came
// back; only an answer from exactly A:N that echoes the challenge lists the server, and all
// that the list says about it comes from that answer. So the master sends at most two
// 5-byte datagrams per accepted registration, and registrations are rate-limited per source
// address: it is no amplifier.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "status/query.h"
#include "settings.h"

// How a registration was taken: waiting for the check (CheckDone follows), or refused at
// once with an HTTP status (429, 503) and a message.
struct TRegistration {
  bool Waiting = false;
  int Status = 0;
  std::string Message;
};

// The end of a check, handed to CheckDone for every waiter of the check.
struct TCheckResult {
  bool Listed = false;
  std::string Address;  // "A.B.C.D:N"
  TStatus Status;       // when listed: the answer
  int UdpPort = 0;
};
using TCheckDone = void (*)(void* waiter, const TCheckResult& result);

// Opens the UDP socket of the checks; false with the reason in error.
bool RegistryOpen(const TMasterConfig& config, TCheckDone done, std::string& error);
void RegistryClose();
int RegistrySocket();

// A registration of the UDP port of the server at address (network order), at steady time
// nowMs. A second registration of a server whose check is under way waits for that check.
TRegistration Register(uint32_t address, uint16_t port, uint64_t nowMs, void* waiter);
// Reads the answers that have come, ends the checks that are due, drops the entries past
// their expiry; returns the milliseconds until it next has something to do.
int RegistryStep(uint64_t nowMs);
// Ends every check under way as unreachable (at shutdown).
void RegistryAbortChecks();

// The servers.json document, rebuilt when the list has changed or a second has passed
// (every entry's age is whole seconds), but never sooner than 0.1 ms a listed server after
// the last rebuild (1 s for 10,000): plain and gzip-compressed, with their ETags. A
// reply being sent holds its own reference, so a rebuild never pulls its bytes away.
struct TListDocument {
  std::shared_ptr<const std::string> Json, Gzip;
  std::string ETag, GzipETag;  // quoted, as the header carries them
};
const TListDocument& ServersDocument(uint64_t nowMs);

int ListedCount();

