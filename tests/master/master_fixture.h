// What the master's tests share: the master as a child process on 127.0.0.1, an HTTP client
// (libcurl) that can send from any loopback address, and stand-in game servers on UDP that
// answer the status query rightly, wrongly or not at all and count the queries they get.
#pragma once

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "e2e/server_process.h"
#include "status/query.h"
#include "support/scratch.h"

namespace mtest {

using nlohmann::json;

// Runs one exchange per test: a registration goes to the master over HTTP, the master queries the
// named port over UDP, and the verdict comes back in a TReply. TMaster learns its port from the
// child's log and leaves Port at 0 when that fails, so tests check it before building a Url.
// TFakeServer binds its socket on construction but answers only after Start, from its own thread.
// That thread and the test share Status under Lock, and Queries and Stop as atomics. ServerList
// then shows what the master kept.
inline std::string Loopback(int n) {
  return "127.0.0." + std::to_string(n);
}

// vorlen-master --address 127.0.0.1 --port 0 and the given options.
struct TMaster {
  TServerProcess Process;
  uint16_t Port = 0;

  explicit TMaster(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {(BuiltGameDir() / "vorlen-master").string(), "--address",
                               "127.0.0.1", "--port", "0"});
    if (!Process.Start(args)) return;
    // Waits about five seconds at most, 500 rounds of 10 ms, for the child to log the port the
    // system gave it.
    for (int i = 0; i < 500 && Port == 0; ++i) {
      Process.Read();
      size_t at = Process.Log.find(" port ");
      // The comma after the number shows that it was read whole: a log that so far ends in " port
      // 40" could still become " port 40123,".
      if (at != std::string::npos && Process.Log.find(',', at) != std::string::npos)
        Port = uint16_t(std::stoi(Process.Log.substr(at + 6)));
      else
        usleep(10000);
    }
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port) + path;
  }
};

struct TReply {
  long Status = 0;
  std::string Headers, Body;
  // The value of a header, "" when it is not there (names compared without case).
  std::string Header(const std::string& name) const {
    std::string lower = Headers, want = name + ":";
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    for (char& c : want) c = char(std::tolower(uint8_t(c)));
    // The newline before the name ties the match to the start of a line, so asking for "Type" does
    // not find "Content-Type".
    size_t at = lower.find("\n" + want);
    if (at == std::string::npos) return "";
    size_t start = at + 1 + want.size();
    size_t end = Headers.find('\r', start);
    std::string v = Headers.substr(start, end - start);
    v.erase(0, v.find_first_not_of(' '));
    return v;
  }
  // With exceptions off, a body that is not JSON gives a discarded value, for which is_object() is
  // false.
  json Json() const { return json::parse(Body, nullptr, false); }
};

// libcurl may call this several times per transfer, so it appends. Returning anything but the full
// byte count would abort the transfer.
inline size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One request; from is the loopback address it is sent from ("" for the default).
inline TReply Http(const std::string& method, const std::string& url, const std::string& body = "",
                   const std::vector<std::string>& headers = {}, const std::string& from = "") {
  TReply r;
  CURL* c = curl_easy_init();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "POST") {
    // libcurl keeps this pointer without copying, so body has to live until the transfer ends. The
    // explicit size also lets a body hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(body.size()));
  }
  // Without this, libcurl would wait for the body that a HEAD reply announces but never carries.
  if (method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  // An empty Expect removes the header libcurl may add to larger posts, which would make it pause
  // for a 100 Continue.
  list = curl_slist_append(list, "Expect:");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  // The "host!" prefix makes libcurl take the value as an address rather than as the name of a
  // network interface.
  if (!from.empty()) curl_easy_setopt(c, CURLOPT_INTERFACE, ("host!" + from).c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.Body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.Headers);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
  // Keeps proxy settings in the environment from diverting loopback requests.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  // Gives the first line a newline before it too, as Header searches for one.
  r.Headers = "\n";
  // A failed transfer leaves Status at 0, which no HTTP answer has.
  if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.Status);
  curl_slist_free_all(list);
  curl_easy_cleanup(c);
  return r;
}

inline std::string PortBody(int port) {
  return "{\"port\":" + std::to_string(port) + "}";
}

// A stand-in game server: a UDP socket on a loopback address that answers each status
// query as its mode says.
enum TAnswerMode { amRight, amWrongChallenge, amFromOtherPort, amFromOtherAddress, amSilent };

struct TFakeServer {
  int Fd = -1, Other = -1;
  uint16_t Port = 0;
  TStatus Status;
  TAnswerMode Mode;
  std::atomic<int> Queries{0};
  std::atomic<bool> Stop{false};
  std::thread Thread;
  std::mutex Lock;  // over Status, once the thread runs

  explicit TFakeServer(TAnswerMode mode = amRight, const std::string& address = "127.0.0.1",
                       const std::string& name = "Stand-in", int players = 0)
      : Mode(mode) {
    Status.Name = name;
    Status.Map = "greathall";
    Status.Players = uint8_t(players);
    Status.MaxPlayers = 24;
    for (int i = 0; i < players; ++i)
      Status.List.push_back({uint8_t(i), 0, uint8_t(i), 1, 3, "player" + std::to_string(i)});
    Fd = Bound(address, 0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    if (mode == amFromOtherPort) Other = Bound(address, 0);
    if (mode == amFromOtherAddress) Other = Bound(address == "127.0.0.1" ? "127.0.0.2" : "127.0.0.1", Port);
  }
  // Starts answering; the status may be changed until then.
  void Start() {
    Thread = std::thread([this] { Run(); });
  }
  void SetName(const std::string& name) {
    std::lock_guard<std::mutex> hold(Lock);
    Status.Name = name;
  }
  // Joins before closing, as Run still uses the descriptors until it sees Stop.
  ~TFakeServer() {
    Stop = true;
    if (Thread.joinable()) Thread.join();
    close(Fd);
    if (Other >= 0) close(Other);
  }

 private:
  static int Bound(const std::string& address, uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << address << ":" << port;
    return fd;
  }
  void Run() {
    while (!Stop) {
      pollfd p{Fd, POLLIN, 0};
      // The 20 ms limit brings the loop back to check Stop even when no query arrives.
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[64];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(Fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      // A query is the type byte and four challenge bytes; other datagrams are neither counted nor
      // answered.
      if (n != 5 || uint8_t(buf[0]) != msgStatusQuery) continue;
      // Counted before the mode is looked at, so a silent server still shows how often it was
      // asked.
      ++Queries;
      uint8_t challenge[4];
      for (int i = 0; i < 4; ++i) challenge[i] = uint8_t(buf[1 + i]);
      if (Mode == amSilent) continue;
      // Flips one bit, 0x10 to 0x11 for instance, so the answer stays well formed and differs in
      // the challenge alone.
      if (Mode == amWrongChallenge) challenge[0] ^= 1;
      std::string answer;
      {
        std::lock_guard<std::mutex> hold(Lock);
        answer = EncodeStatusAnswer(challenge, Status);
      }
      int out = Mode == amFromOtherPort || Mode == amFromOtherAddress ? Other : Fd;
      sendto(out, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }
};

inline json ServerList(const TMaster& master) {
  return Http("GET", master.Url("/servers.json")).Json();
}

}  // namespace mtest
