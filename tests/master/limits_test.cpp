// Bad input and the limits: each gets its 4xx (or 503) at once, changes nothing in the list
// and sends no datagram; slow connections are closed.
#include <netinet/in.h>

#include <chrono>

#include "master_fixture.h"

using namespace mtest;

namespace {

TEST(Limits, BadRegistrationsAreRefusedWithoutASingleDatagram) {
  TMaster master({"--per-address-rate", "1000"});
  TFakeServer fake;
  fake.Start();
  std::string port = std::to_string(fake.Port);
  struct TCase {
    const char* Why;
    std::string Method, Path, Body;
    std::vector<std::string> Headers;
    long Status;
  } cases[] = {
      {"empty body", "POST", "/register", "", {}, 400},
      {"no JSON", "POST", "/register", "port=" + port, {}, 400},
      {"cut short", "POST", "/register", "{\"port\":" + port, {}, 400},
      {"an array", "POST", "/register", "[" + port + "]", {}, 400},
      {"a number", "POST", "/register", port, {}, 400},
      {"no port", "POST", "/register", "{\"name\":\"x\"}", {}, 400},
      {"port as text", "POST", "/register", "{\"port\":\"" + port + "\"}", {}, 400},
      {"port as fraction", "POST", "/register", "{\"port\":" + port + ".5}", {}, 400},
      {"port as float", "POST", "/register", "{\"port\":" + port + ".0}", {}, 400},
      {"port 0", "POST", "/register", "{\"port\":0}", {}, 400},
      {"port 65536", "POST", "/register", "{\"port\":65536}", {}, 400},
      {"negative port", "POST", "/register", "{\"port\":-" + port + "}", {}, 400},
      {"port past 64 bits", "POST", "/register", "{\"port\":18446744073709551617}", {}, 400},
      {"port wraps to it", "POST", "/register",
       "{\"port\":" + std::to_string(65536ull * 65536 * 65536 * 65535 + fake.Port) + "}", {}, 400},
      {"body over 4 KB", "POST", "/register",
       "{\"port\":" + port + ",\"pad\":\"" + std::string(4096, 'x') + "\"}", {}, 413},
      {"no length", "POST", "/register", PortBody(fake.Port), {"Transfer-Encoding: chunked"}, 411},
      // A small length beside a chunked body would let a body of any size through.
      {"length and chunked", "POST", "/register", PortBody(fake.Port) + std::string(5000, ' '),
       {"Transfer-Encoding: chunked", "Content-Length: 10"}, 411},
      {"GET of register", "GET", "/register", "", {}, 405},
      {"POST of the list", "POST", "/servers.json", PortBody(fake.Port), {}, 405},
      {"DELETE of the page", "DELETE", "/", "", {}, 405},
      {"another path", "POST", "/register/", PortBody(fake.Port), {}, 404},
      {"another file", "GET", "/servers.xml", "", {}, 404},
  };
  for (const TCase& c : cases) {
    TReply r = Http(c.Method, master.Url(c.Path), c.Body, c.Headers);
    EXPECT_EQ(r.Status, c.Status) << c.Why << ": " << r.Body;
    json reply = r.Json();
    EXPECT_TRUE(reply.is_object() && reply["result"] == "error") << c.Why << ": " << r.Body;
  }
  EXPECT_EQ(fake.Queries, 0);
  EXPECT_EQ(ServerList(master)["count"], 0);
  // The largest body that is allowed, and extra members, are fine.
  std::string body = "{\"port\":" + port + ",\"pad\":\"";
  body += std::string(4096 - body.size() - 2, 'x') + "\"}";
  ASSERT_EQ(body.size(), 4096u);
  EXPECT_EQ(Http("POST", master.Url("/register"), body).Status, 200);
  EXPECT_EQ(fake.Queries, 1);
}

TEST(Limits, RegistrationsFromOneAddressAreRateLimited) {
  TMaster master({"--per-address-rate", "2"});
  TFakeServer fake;
  fake.Start();
  std::vector<long> got;
  for (int i = 0; i < 3; ++i) got.push_back(Http("POST", master.Url("/register"), PortBody(fake.Port)).Status);
  // Another address has its own allowance.
  got.push_back(Http("POST", master.Url("/register"), PortBody(fake.Port), {}, Loopback(3)).Status);
  EXPECT_EQ(got, (std::vector<long>{200, 200, 429, 502}));
  EXPECT_EQ(fake.Queries, 2);
  // The allowance comes back at the rate: one registration every half second.
  usleep(1100000);
  EXPECT_EQ(Http("POST", master.Url("/register"), PortBody(fake.Port)).Status, 200);
}

TEST(Limits, ServersPerAddressAndInAll) {
  TMaster master({"--per-address-rate", "100", "--per-address-servers", "2", "--max-servers", "3"});
  TFakeServer a, b, c, d(amRight, Loopback(2)), e(amRight, Loopback(4));
  for (TFakeServer* f : {&a, &b, &c, &d, &e}) f->Start();
  auto reg = [&](const TFakeServer& f, const std::string& from = "") {
    return Http("POST", master.Url("/register"), PortBody(f.Port), {}, from).Status;
  };
  EXPECT_EQ(reg(a), 200);
  EXPECT_EQ(reg(b), 200);
  EXPECT_EQ(reg(c), 429);  // a third server of 127.0.0.1
  EXPECT_EQ(reg(a), 200);  // a listed one may register again
  EXPECT_EQ(reg(d, Loopback(2)), 200);
  EXPECT_EQ(reg(e, Loopback(4)), 503);  // the list is full
  EXPECT_EQ(c.Queries + e.Queries, 0);
  EXPECT_EQ(ServerList(master)["count"], 3);
}

// A connection that has sent half a request is closed after the HTTP timeout, and so is
// one whose headers or body trickle in, however steadily; an address gets only so many
// connections.
TEST(Limits, SlowAndSurplusConnectionsAreClosed) {
  TMaster master({"--http-timeout", "1", "--per-address-connections", "2"});
  auto connect = [&]() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(master.Port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  };
  // Seconds until the master closes fd (-1: still open after limitMs), sending each byte
  // of trickle every 300 ms meanwhile.
  auto closedAfter = [](int fd, const std::string& trickle, int limitMs) {
    auto start = std::chrono::steady_clock::now();
    size_t sent = 0;
    for (;;) {
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (ms > limitMs) return -1.0;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 300) > 0) {
        char buf[512];
        if (recv(fd, buf, sizeof buf, 0) <= 0) return ms / 1000;
        continue;
      }
      if (sent < trickle.size()) send(fd, &trickle[sent++], 1, MSG_NOSIGNAL);
    }
  };
  int half = connect();
  std::string head = "POST /register HTTP/1.1\r\nHost: x\r\n";
  send(half, head.data(), head.size(), MSG_NOSIGNAL);
  int third = -1;
  {
    int slow = connect();
    third = connect();
    // The third connection from 127.0.0.1 is closed at once.
    EXPECT_GE(closedAfter(third, "", 1000), 0);
    std::string request = "POST /register HTTP/1.1\r\nHost: x\r\nContent-Length: 200\r\n\r\n";
    send(slow, request.data(), request.size(), MSG_NOSIGNAL);
    double trickled = closedAfter(slow, std::string(200, ' '), 5000);
    EXPECT_GE(trickled, 0.9);
    EXPECT_LE(trickled, 3.5);
    close(slow);
    // Headers that trickle in, a line at a time, are no better than a trickling body.
    int headers = connect();
    std::string lines = "GET /servers.json HTTP/1.1\r\n";
    for (int i = 0; i < 20; ++i) lines += "X-" + std::to_string(i) + ": y\r\n";
    double slowHeaders = closedAfter(headers, lines, 5000);
    EXPECT_GE(slowHeaders, 0.9);
    EXPECT_LE(slowHeaders, 3.5);
    close(headers);
  }
  double halfOpen = closedAfter(half, "", 5000);
  EXPECT_GE(halfOpen, 0.0);
  EXPECT_LE(halfOpen, 3.0);
  close(half);
  close(third);
  // The master still serves.
  EXPECT_EQ(Http("GET", master.Url("/servers.json")).Status, 200);
}

}  // namespace

// A second master on a port that one already listens on stops with the reason: sharing the
// port would split the registrations between two lists.
TEST(Limits, ASecondMasterOnTheSamePortStops) {
  TMaster first;
  ASSERT_NE(first.Port, 0) << first.Process.Log;
  TServerProcess second;
  ASSERT_TRUE(second.Start({(BuiltGameDir() / "vorlen-master").string(), "--address", "127.0.0.1",
                            "--port", std::to_string(first.Port)}));
  // The reason goes to standard error; standard output never says that it listens.
  for (int i = 0; i < 100 && second.Log.find("Vorlen master on") == std::string::npos; ++i) {
    second.Read();
    usleep(10000);
  }
  EXPECT_EQ(second.Log.find("Vorlen master on"), std::string::npos) << second.Log;
  EXPECT_NE(second.Stop(), 0);
}
