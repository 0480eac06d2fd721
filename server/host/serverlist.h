// The server's side of the HTTP masters: requests bounded in time and bytes, the reading
// of what a master answers, and vorlen-server --list, which joins the masters' lists to
// the round of status queries (status/lanlist.h). A master is hostile input like any datagram: its
// bodies are capped, parsed without building a tree, and only what is checked is kept.
//
// The contract (docs/PROTOCOL.md, "Server list"):
//   POST BASE/register, body {"port":N}: 200 {"result":"listed","address":"A.B.C.D:N",...}
//     once the master's own status query came back from that port; 502 {"result":
//     "unreachable",...} when none did within 2 s; 4xx/503 {"result":"error","message":...}.
//   GET BASE/servers.json: {"servers":[{"address":"A.B.C.D:PORT",...},...],"count":K}.
#pragma once

#include <curl/curl.h>
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/base.h"
#include "status/lanlist.h"

// A response body, cut off (and the transfer failed) once it passes Cap bytes.
struct TBoundedBody {
  std::string Bytes;
  size_t Cap = 0;
};

constexpr size_t RegisterReplyCap = 64 * 1024;
// 10,000 servers with full player lists come to about 6 MB.
constexpr size_t ServerListCap = 16 * 1024 * 1024;

// An easy handle for url that writes into body: HTTP and HTTPS over IPv4 only, no
// redirects, no signals (it runs on a thread of its own), a 5 s connect and a totalMs limit. The
// caller adds it to a multi handle, or performs it, and cleans it up.
CURL* MasterRequest(const std::string& url, TBoundedBody* body, long totalMs);

enum TRegisterResult { rrListed, rrUnreachable, rrFailed };

// What a registration came to, with the line for the host's log (without the master's
// URL): "listed as A.B.C.D:N", "not reachable on UDP port N (open it in the firewall)",
// "HTTP error 429: ...", "cannot reach it: ..." (curlError not CURLE_OK). Text from the
// master is cut short and made printable.
TRegisterResult RegisterOutcome(CURLcode curlError, long httpCode, const std::string& body,
                                uint16_t port, std::string& line);

// The addresses that a servers.json names, in its order and each once; entries that are no
// plain "A.B.C.D:PORT", or that name a broadcast, multicast or unspecified address, are
// skipped. False (with why) when the document is not such an object at all.
bool ParseServerList(const std::string& body, std::vector<sockaddr_in>& out, std::string& why);

// Fetches BASE/servers.json of every master in parallel (15 s at most) and adds the
// addresses to out (each once, at most MostListedAddresses in all); every master that fails
// gets a line "master URL: why" in errors.
void FetchServerLists(const std::vector<std::string>& masters, std::vector<sockaddr_in>& out,
                      std::string& errors);

// The whole of --list: exit status 0 when a server was found, 1 when none, 2 for an address
// it cannot use; what to print in out, the warnings (a master that failed) in err.
int RunList(const TServerConfig& config, std::string& out, std::string& err);
