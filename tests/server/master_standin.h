// A stand-in for a master on 127.0.0.1 (libmicrohttpd), speaking the contract of
// docs/PROTOCOL.md as far as these tests need: POST /register checks the source address
// at the body's UDP port with a real status query (or answers as its mode says), and
// GET /servers.json serves the document the test set, gzipped when the request allows it.
// It records every registration with the time it came.
#pragma once

#include <arpa/inet.h>
#include <microhttpd.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "status/query.h"

namespace srvtest {

// Requests run on libmicrohttpd's threads while the test calls the public methods from its own, so
// what both sides touch is guarded by Mutex. Mode and Began are set before the daemon starts and
// do not change afterwards.
class TMasterStandIn {
 public:
  enum TMode { mCheck, mUnreachable, mError, mBusy, mHang };
  struct TRegistration {
    double At;  // seconds since the stand-in started
    std::string Body, ContentType;
  };

  explicit TMasterStandIn(TMode mode) : Mode(mode), Began(std::chrono::steady_clock::now()) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address has port 0, so the kernel chooses one. A thread per connection means that a
    // registration held by mHang blocks only its own connection and the list can still be fetched.
    Daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION, 0,
                              nullptr, nullptr, &Handle, this, MHD_OPTION_SOCK_ADDR, &a,
                              MHD_OPTION_NOTIFY_COMPLETED, &Completed, this, MHD_OPTION_END);
    // If the daemon did not start, Port stays 0.
    if (Daemon) Port = MHD_get_daemon_info(Daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
  }
  ~TMasterStandIn() {
    // Must come before the stop, which waits for the connection threads: one held by mHang could
    // otherwise delay it for up to 30 seconds.
    Release();
    if (Daemon) MHD_stop_daemon(Daemon);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }

  void SetServers(const std::string& json, bool gzip = false) {
    std::lock_guard<std::mutex> lock(Mutex);
    ServersJson = json;
    Gzip = gzip;
  }
  std::vector<TRegistration> Registrations() {
    std::lock_guard<std::mutex> lock(Mutex);
    return Got;
  }
  std::string ListAcceptEncoding() {
    // The header of the latest request for the list, empty if that request had none.
    std::lock_guard<std::mutex> lock(Mutex);
    return AcceptEncoding;
  }
  // Lets the registrations that hang (mHang) answer.
  void Release() {
    std::lock_guard<std::mutex> lock(Mutex);
    // Stays set, so registrations that come later in mHang are answered without waiting.
    Released = true;
    Wake.notify_all();
  }
  double Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Began).count();
  }

  uint16_t Port = 0;

 private:
  TMode Mode;
  std::chrono::steady_clock::time_point Began;
  MHD_Daemon* Daemon = nullptr;
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Released = false;
  std::vector<TRegistration> Got;
  std::string ServersJson = "{\"servers\":[],\"count\":0}", AcceptEncoding;
  bool Gzip = false;

  static MHD_Result Reply(MHD_Connection* c, unsigned code, const std::string& body,
                          const char* encoding = nullptr) {
    // The library has to copy the body, since callers pass temporaries and locals that are gone
    // before the response is sent.
    MHD_Response* r =
        MHD_create_response_from_buffer(body.size(), (void*)body.data(), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(r, "Content-Type", "application/json");
    if (encoding) MHD_add_response_header(r, "Content-Encoding", encoding);
    MHD_Result result = MHD_queue_response(c, code, r);
    // Drops only this function's reference; the queued response keeps its own until it is sent.
    MHD_destroy_response(r);
    return result;
  }

  static void Completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    // Called when a request ends, however it ends, so the body string that Handle allocated is
    // freed for aborted requests too.
    delete static_cast<std::string*>(*state);
    *state = nullptr;
  }

  static MHD_Result Handle(void* self, MHD_Connection* c, const char* url, const char* method,
                           const char*, const char* data, size_t* size, void** state) {
    TMasterStandIn& m = *static_cast<TMasterStandIn*>(self);
    // libmicrohttpd calls this several times for one request: first with the headers only, then
    // with each piece of the body, and last with size 0. The first call just sets up the string
    // that collects the body.
    if (*state == nullptr) {
      *state = new std::string;
      return MHD_YES;
    }
    std::string& body = *static_cast<std::string*>(*state);
    if (*size) {
      body.append(data, *size);
      *size = 0;
      return MHD_YES;
    }
    std::string path = url;
    if (path == "/servers.json" && std::string(method) == "GET") return m.Servers(c);
    if (path == "/register" && std::string(method) == "POST") return m.Register(c, body);
    return Reply(c, 404, "{\"result\":\"error\",\"message\":\"no such page\"}");
  }

  MHD_Result Servers(MHD_Connection* c) {
    const char* accept = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Accept-Encoding");
    std::lock_guard<std::mutex> lock(Mutex);
    AcceptEncoding = accept ? accept : "";
    // Compressed only if the test wants it and the client offers it. The lock is held through
    // Reply, which copies, so SetServers may replace the text afterwards.
    if (!Gzip || AcceptEncoding.find("gzip") == std::string::npos)
      return Reply(c, 200, ServersJson);
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);  // 31: gzip
    // deflateBound gives the largest possible result, so the single deflate call can finish. The
    // string is then cut to the bytes really written.
    std::string packed(deflateBound(&z, uLong(ServersJson.size())), '\0');
    z.next_in = (Bytef*)ServersJson.data();
    z.avail_in = uInt(ServersJson.size());
    z.next_out = (Bytef*)packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    return Reply(c, 200, packed, "gzip");
  }

  MHD_Result Register(MHD_Connection* c, const std::string& body) {
    const char* type = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Type");
    {
      // Recorded before the mode decides, so refused and hanging registrations count as well. The
      // lock ends with this block because mHang takes the same mutex again, and mCheck may wait
      // for seconds.
      std::lock_guard<std::mutex> lock(Mutex);
      Got.push_back({Now(), body, type ? type : ""});
    }
    switch (Mode) {
      case mUnreachable:
        return Reply(c, 502,
                     "{\"result\":\"unreachable\",\"message\":\"no answer from UDP port\"}");
      case mError:
        return Reply(c, 500, "{\"result\":\"error\",\"message\":\"stand-in says no\\u0007\"}");
      case mBusy:
        return Reply(c, 429, "{\"result\":\"error\",\"message\":\"too many\"}");
      case mHang: {
        std::unique_lock<std::mutex> lock(Mutex);
        // The wait gives up the mutex, so Release can get in. Released or timed out after 30
        // seconds, the answer is the same 500.
        Wake.wait_for(lock, std::chrono::seconds(30), [&] { return Released; });
        return Reply(c, 500, "{}");
      }
      case mCheck:
        break;
    }
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    // A body that does not parse is no object, and a missing port is read as null, so both end in
    // the 400.
    if (!j.is_object() || !j["port"].is_number_integer())
      return Reply(c, 400, "{\"result\":\"error\",\"message\":\"bad body\"}");
    const sockaddr* from =
        MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS)->client_addr;
    // The daemon listens on IPv4, so the cast fits. The port here is that of the HTTP connection
    // and is replaced by the UDP port from the body.
    sockaddr_in to = *reinterpret_cast<const sockaddr_in*>(from);
    to.sin_port = htons(uint16_t(j["port"].get<int>()));
    TStatus status;
    std::string address = inet_ntoa(to.sin_addr) + (":" + std::to_string(ntohs(to.sin_port)));
    if (!Check(to, status))
      return Reply(c, 502, "{\"result\":\"unreachable\",\"address\":\"" + address + "\"}");
    nlohmann::json reply = {{"result", "listed"},        {"address", address},
                            {"name", status.Name},       {"map", status.Map},
                            {"players", status.Players}, {"max_players", status.MaxPlayers}};
    return Reply(c, 200, reply.dump());
  }

  // The master's own status query, answered within 2 s.
  static bool Check(const sockaddr_in& to, TStatus& status) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const uint8_t challenge[4] = {7, 1, 2, 9};
    // Carries the same four bytes as challenge, against which the answer is decoded.
    char query[5] = {char(msgStatusQuery), 7, 1, 2, 9};
    sendto(fd, query, 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    bool ok = false;
    pollfd p{fd, POLLIN, 0};
    // Twenty waits of at most 100 ms. A datagram that is no valid answer uses up one wait and the
    // loop goes on; the query itself is sent only once.
    for (int i = 0; i < 20 && !ok && poll(&p, 1, 100) >= 0; ++i) {
      char buf[8192];
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      // After a wait without data recv returns -1, and the test of n keeps that from becoming a
      // huge string length.
      ok = n > 0 && DecodeStatusAnswer(std::string(buf, size_t(n)), challenge, status);
    }
    close(fd);
    return ok;
  }
};

}  // namespace srvtest
