// The master's HTTP side, on libmicrohttpd run from our own loop (no threads of its own):
//   POST /register     {"port": N}: waits for the check, then 200 listed or 502 unreachable
//   GET /servers.json  the list, with ETag, Cache-Control: max-age=10 and gzip when asked
//   GET /              the page for people (page.cpp)
// Bad requests get a 4xx at once and change nothing; docs/PROTOCOL.md has the whole API.
#pragma once

#include <cstdint>
#include <string>

#include "settings.h"

// Starts listening (after RegistryOpen); false with the reason in error.
bool HttpOpen(const TMasterConfig& config, std::string& error);
uint16_t HttpPort();
// The descriptor to wait on (epoll), and how long the wait may last, in ms.
int HttpFd();
int HttpWaitMs();
void HttpRun();
// Answers the registrations still waiting, then stops.
void HttpClose();

// The end of a check: the waiting registration gets its reply (registry.h's TCheckDone).
struct TCheckResult;
void HttpCheckDone(void* waiter, const TCheckResult& result);

// Does an Accept-Encoding header value accept gzip (not with q=0)?
bool AcceptsGzip(const char* header);

// The page of GET /, one document with its CSS and script inline.
extern const char PageHtml[];
