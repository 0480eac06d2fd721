// The server fuzz target's checks of what the server sends and holds: every datagram must
// have exactly the shape the client expects, every value in its range, the slot table sane.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

[[noreturn]] void Fail(const char* what);
inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

inline bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A reader that fails the run on any field cut short.
struct TParse {
  const std::string& D;
  size_t P = 1;
  uint8_t Byte() {
    Check(P < D.size(), "message cut short");
    return uint8_t(D[P++]);
  }
  uint16_t Word() {
    uint16_t lo = Byte();
    return uint16_t(lo | Byte() << 8);
  }
  std::string Str() {
    size_t n = Byte();
    Check(P + n <= D.size(), "string runs past the end");
    std::string s = D.substr(P, n);
    P += n;
    return s;
  }
  void End() { Check(P == D.size(), "bytes after the last field"); }
};

// One datagram the server sent to the peer to.
void CheckMessage(const sockaddr_in& to, const std::string& d);
// A status answer, as the server would send it to a query.
void CheckStatusAnswer(const std::string& d);
// The slot table after a step: free slots hold nothing, names and states are in range, no
// peer has two slots, no address more players than allowed, no more players than slots.
void CheckSlots();
