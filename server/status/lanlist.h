// The round of status queries of vorlen-server --list (host/serverlist.h puts it together
// with the masters' lists): the servers of the local networks, found by a broadcast, and
// the servers at given addresses, each asked for its status to measure the ping; printed
// as a table or one JSON array, sorted by ping. Like the query client, it needs nothing
// of the server.
//
// One round of queries: every query has a challenge of its own (four random bytes), so an
// answer tells which query it belongs to and when that went out. The broadcast (one query
// per broadcast address and list port) is answered by any number of servers for a second;
// a direct query (to an address of --list-from or of a master) is answered by that address
// alone, within a second, with at most 64 direct queries in flight.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "status/query.h"

// The most servers one listing holds (a master lists at most 10,000).
constexpr int MostListedAddresses = 16384;

// One server found.
struct TListed {
  sockaddr_in From;  // where the answer came from
  TStatus Status;
  int PingMs;         // from the query's send to its answer
  bool Lan;           // found by the broadcast
  int Interface;      // the receiving interface of a broadcast answer
  std::string Bytes;  // the answer after its challenge, to recognise a server seen twice
};

struct TListRound {
  bool Broadcast = true;
  std::vector<uint16_t> Ports;      // the broadcast's ports
  std::vector<sockaddr_in> Direct;  // asked one by one
  int WaitMs = 1000;                // for the broadcast's answers, and for each direct one
  int MostInFlight = 64;
};

// The IPv4 broadcast addresses of the interfaces that are up, then 255.255.255.255; each
// once, at most 64.
std::vector<in_addr> BroadcastAddresses();

// Sends the round's queries and collects the answers, each server once: by its address,
// and a server that answered the broadcast with the same bytes on another interface (a
// host on two of our networks) under the address of its first answer. Sorted by ping, then
// by address.
std::vector<TListed> RunListRound(const TListRound& round);

// The table (a header line, then one line per server) and the JSON array (one line: the
// objects of --query --json, each with "ping" in ms).
std::string ListText(const std::vector<TListed>& servers);
std::string ListJson(const std::vector<TListed>& servers);

// "A.B.C.D:PORT" of an IPv4 address and port in network order.
std::string AddressText(const sockaddr_in& a);
