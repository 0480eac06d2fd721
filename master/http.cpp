// The HTTP requests: their checks, their limits and their replies.
#include "http.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <sys/socket.h>
#include <time.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "registry.h"

namespace {

constexpr size_t MaxBody = 4096;

// One request's own state, from its first call to its completion.
struct TRequest {
  MHD_Connection* Connection = nullptr;
  std::string Body;
  bool Waiting = false;   // suspended until its check ends
  bool Answered = false;  // the check ended: Status and Reply hold the answer
  int Status = 0;
  std::string Reply;
};

// One connection's clock. The library's timeout counts only idle time, so a request that
// trickles in a byte at a time (headers or body) would hold its connection for ever; each
// request must arrive whole within the HTTP timeout of the connection's opening or of the
// end of the one before. A request being answered, or waiting for its check (which ends
// within the check time), is not hurried.
struct TLink {
  int Fd = -1;
  uint64_t RequestMs = 0;
  bool Replying = false, Waiting = false, Shut = false;
};

MHD_Daemon* Daemon = nullptr;
TMasterConfig Config;
std::unordered_map<MHD_Connection*, TLink> Links;
uint64_t LastSweepMs = 0;

uint64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

TLink* LinkOf(MHD_Connection* c) {
  auto it = Links.find(c);
  return it == Links.end() ? nullptr : &it->second;
}

// Every reply goes out through here, so that its connection is no longer hurried. None
// is to be read as another type than it says: a JSON reply shown by a browser stays text.
MHD_Result Queue(MHD_Connection* c, unsigned status, MHD_Response* r) {
  if (TLink* link = LinkOf(c)) link->Replying = true;
  MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
  MHD_Result ok = MHD_queue_response(c, status, r);
  MHD_destroy_response(r);
  return ok;
}

// Closes the connections whose request is late: the library sees the shut socket as the
// peer's close and cleans up after it in its own time.
void SweepLinks(uint64_t nowMs) {
  if (nowMs - LastSweepMs < 100) return;
  LastSweepMs = nowMs;
  uint64_t limitMs = uint64_t(Config.HttpTimeoutSeconds) * 1000;
  for (auto& [connection, link] : Links)
    if (!link.Shut && !link.Replying && !link.Waiting && nowMs - link.RequestMs > limitMs) {
      shutdown(link.Fd, SHUT_RDWR);
      link.Shut = true;
    }
}

std::string ErrorJson(const std::string& message) {
  return "{\"result\":\"error\",\"message\":" + JsonQuoted(message) + "}";
}

MHD_Result Send(MHD_Connection* c, int status, const std::string& body,
                const char* type = "application/json") {
  MHD_Response* r =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(r, "Content-Type", type);
  MHD_add_response_header(r, "Cache-Control", "no-store");
  return Queue(c, unsigned(status), r);
}

MHD_Result NotAllowed(MHD_Connection* c, const char* allow) {
  std::string body = ErrorJson(std::string("this path takes ") + allow);
  MHD_Response* r =
      MHD_create_response_from_buffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(r, "Content-Type", "application/json");
  MHD_add_response_header(r, "Allow", allow);
  return Queue(c, MHD_HTTP_METHOD_NOT_ALLOWED, r);
}

void FreeShared(void* cls) {
  delete static_cast<std::shared_ptr<const std::string>*>(cls);
}

bool TagMatches(const char* header, const std::string& tag) {
  if (header == nullptr) return false;
  std::string h = header;
  if (h.find('*') != std::string::npos) return true;
  // A weak comparison, as If-None-Match asks: W/"x" matches "x".
  return h.find(tag) != std::string::npos;
}

MHD_Result ServeList(MHD_Connection* c) {
  const TListDocument& doc = ServersDocument(NowMs());
  bool gzip = AcceptsGzip(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Accept-Encoding"));
  const std::string& tag = gzip ? doc.GzipETag : doc.ETag;
  bool fresh = TagMatches(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "If-None-Match"), tag);
  MHD_Response* r;
  if (fresh) {
    r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
  } else {
    auto* body = new std::shared_ptr<const std::string>(gzip ? doc.Gzip : doc.Json);
    r = MHD_create_response_from_buffer_with_free_callback_cls(
        (*body)->size(), const_cast<char*>((*body)->data()), FreeShared, body);
    MHD_add_response_header(r, "Content-Type", "application/json");
    if (gzip) MHD_add_response_header(r, "Content-Encoding", "gzip");
  }
  MHD_add_response_header(r, "ETag", tag.c_str());
  MHD_add_response_header(r, "Cache-Control", "public, max-age=10");
  MHD_add_response_header(r, "Vary", "Accept-Encoding");
  // Launchers and other sites may read the list from their own pages.
  MHD_add_response_header(r, "Access-Control-Allow-Origin", "*");
  return Queue(c, fresh ? MHD_HTTP_NOT_MODIFIED : MHD_HTTP_OK, r);
}

MHD_Result ServePage(MHD_Connection* c) {
  MHD_Response* r = MHD_create_response_from_buffer(std::strlen(PageHtml),
                                                    const_cast<char*>(PageHtml), MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(r, "Content-Type", "text/html; charset=utf-8");
  MHD_add_response_header(r, "Cache-Control", "public, max-age=300");
  // The page needs nothing but itself and the list; names are text, never markup.
  MHD_add_response_header(r, "Content-Security-Policy",
                          "default-src 'none'; script-src 'unsafe-inline'; "
                          "style-src 'unsafe-inline'; connect-src 'self'; img-src data:; "
                          "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  return Queue(c, MHD_HTTP_OK, r);
}

// The body of a registration: a JSON object whose "port" is an integer 1..65535; 0 when
// it is not.
int PortOf(const std::string& body, std::string& why) {
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) {
    why = "the body is no JSON: send {\"port\": N}";
    return 0;
  }
  if (!j.is_object()) {
    why = "the body must be a JSON object: {\"port\": N}";
    return 0;
  }
  auto port = j.find("port");
  if (port == j.end() || !port->is_number_integer()) {
    why = "\"port\" must be the server's UDP port, an integer from 1 to 65535";
    return 0;
  }
  int64_t n = port->get<int64_t>();
  if (port->is_number_unsigned() && port->get<uint64_t>() > 65535) n = 0;
  if (n < 1 || n > 65535) {
    why = "\"port\" must be from 1 to 65535";
    return 0;
  }
  return int(n);
}

MHD_Result HandleRegister(MHD_Connection* c, const char* upload, size_t* uploadSize,
                          void** cls) {
  TRequest* r = static_cast<TRequest*>(*cls);
  if (r == nullptr) {
    r = new TRequest;
    r->Connection = c;
    *cls = r;
    // Refused before a byte of the body is read: nothing of it is kept.
    // The library reads a chunked body whatever Content-Length says, so a small length
    // beside one would let a body of any size through.
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length");
    if (length == nullptr ||
        MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Transfer-Encoding") != nullptr)
      return Send(c, MHD_HTTP_LENGTH_REQUIRED,
                  ErrorJson("a Content-Length is required, and no Transfer-Encoding"));
    char* end = nullptr;
    unsigned long long n = std::strtoull(length, &end, 10);
    if (*end != 0 || n > MaxBody)
      return Send(c, MHD_HTTP_CONTENT_TOO_LARGE,
                  ErrorJson("the body is over " + std::to_string(MaxBody) + " bytes"));
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    size_t take = std::min(*uploadSize, MaxBody - std::min(MaxBody, r->Body.size()));
    r->Body.append(upload, take);
    *uploadSize = 0;
    return MHD_YES;
  }
  if (r->Answered) return Send(c, r->Status, r->Reply);
  if (r->Waiting) return MHD_YES;
  std::string why;
  int port = PortOf(r->Body, why);
  if (port == 0) return Send(c, MHD_HTTP_BAD_REQUEST, ErrorJson(why));
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr->sa_family != AF_INET)
    return Send(c, MHD_HTTP_BAD_REQUEST, ErrorJson("only IPv4 servers can be listed"));
  uint32_t address = reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr.s_addr;
  TRegistration reg = Register(address, uint16_t(port), NowMs(), r);
  if (!reg.Waiting) return Send(c, reg.Status, ErrorJson(reg.Message));
  r->Waiting = true;
  if (TLink* link = LinkOf(c)) link->Waiting = true;
  MHD_suspend_connection(c);
  return MHD_YES;
}

MHD_Result OnRequest(void*, MHD_Connection* c, const char* url, const char* method, const char*,
                     const char* upload, size_t* uploadSize, void** cls) {
  std::string path = url, m = method;
  bool read = m == MHD_HTTP_METHOD_GET || m == MHD_HTTP_METHOD_HEAD;
  if (path == "/register" && m == MHD_HTTP_METHOD_POST)
    return HandleRegister(c, upload, uploadSize, cls);
  // Refusals go out at once, before any body is read (the connection closes after them).
  if (path == "/register") return NotAllowed(c, "POST");
  bool known = path == "/" || path == "/index.html" || path == "/servers.json";
  if (known && !read) return NotAllowed(c, "GET, HEAD");
  if (!read)
    return Send(c, MHD_HTTP_NOT_FOUND, ErrorJson("no such path: the list is /servers.json"));
  // A read is answered once the library has the whole request, so that the connection
  // stays open for the next one (a cache in front keeps its connections).
  TRequest* r = static_cast<TRequest*>(*cls);
  if (r == nullptr) {
    r = new TRequest;
    *cls = r;
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    *uploadSize = 0;  // a body of a read means nothing
    return MHD_YES;
  }
  if (!known)
    return Send(c, MHD_HTTP_NOT_FOUND, ErrorJson("no such path: the list is /servers.json"));
  return path == "/servers.json" ? ServeList(c) : ServePage(c);
}

void OnCompleted(void*, MHD_Connection* c, void** cls, MHD_RequestTerminationCode) {
  delete static_cast<TRequest*>(*cls);
  *cls = nullptr;
  if (TLink* link = LinkOf(c)) *link = {link->Fd, NowMs(), false, false, link->Shut};
}

void OnConnection(void*, MHD_Connection* c, void**, MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
    Links.erase(c);
    return;
  }
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
  Links[c] = {info ? info->connect_fd : -1, NowMs()};
}

}  // namespace

bool AcceptsGzip(const char* header) {
  if (header == nullptr) return false;
  std::string h = header;
  size_t start = 0;
  while (start <= h.size()) {
    size_t comma = h.find(',', start);
    std::string item = h.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? h.size() + 1 : comma + 1;
    std::string coding, q;
    size_t semi = item.find(';');
    coding = item.substr(0, semi);
    coding.erase(0, coding.find_first_not_of(" \t"));
    coding.erase(coding.find_last_not_of(" \t") + 1);
    for (char& c : coding) c = char(std::tolower(uint8_t(c)));  // codings ignore case
    if (coding != "gzip" && coding != "x-gzip") continue;
    if (semi == std::string::npos) return true;
    size_t qAt = item.find("q=", semi);
    if (qAt == std::string::npos) return true;
    return std::strtod(item.c_str() + qAt + 2, nullptr) > 0;
  }
  return false;
}

bool HttpOpen(const TMasterConfig& config, std::string& error) {
  Config = config;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(config.Port));
  inet_pton(AF_INET, config.Address.c_str(), &addr.sin_addr);
  Daemon = MHD_start_daemon(
      MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, uint16_t(config.Port), nullptr, nullptr,
      // No port reuse: a second master on the same port must fail, not split the
      // registrations between two lists.
      &OnRequest, nullptr, MHD_OPTION_SOCK_ADDR, &addr,
      MHD_OPTION_CONNECTION_TIMEOUT, unsigned(config.HttpTimeoutSeconds),
      MHD_OPTION_CONNECTION_LIMIT, unsigned(config.MaxConnections),
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, unsigned(config.PerAddressConnections),
      // Headers and a body of 4 KB fit; a request that needs more is refused by the library.
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(16384), MHD_OPTION_NOTIFY_COMPLETED,
      &OnCompleted, nullptr, MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, nullptr,
      MHD_OPTION_END);
  if (Daemon == nullptr) {
    error = "cannot listen on " + config.Address + " TCP port " + std::to_string(config.Port);
    return false;
  }
  return true;
}

uint16_t HttpPort() {
  const MHD_DaemonInfo* info = MHD_get_daemon_info(Daemon, MHD_DAEMON_INFO_BIND_PORT);
  return info ? info->port : 0;
}

int HttpFd() {
  const MHD_DaemonInfo* info = MHD_get_daemon_info(Daemon, MHD_DAEMON_INFO_EPOLL_FD);
  return info ? info->epoll_fd : -1;
}

int HttpWaitMs() {
  MHD_UNSIGNED_LONG_LONG ms = 0;
  if (MHD_get_timeout(Daemon, &ms) != MHD_YES) return 1000;
  return int(std::min<MHD_UNSIGNED_LONG_LONG>(ms, 1000));
}

void HttpRun() {
  MHD_run(Daemon);
  SweepLinks(NowMs());
}

void HttpClose() {
  RegistryAbortChecks();
  // The resumed registrations get their replies before the daemon goes.
  for (int i = 0; i < 20; ++i) HttpRun();
  MHD_stop_daemon(Daemon);
  Daemon = nullptr;
  Links.clear();
}

void HttpCheckDone(void* waiter, const TCheckResult& result) {
  TRequest* r = static_cast<TRequest*>(waiter);
  r->Answered = true;
  if (TLink* link = LinkOf(r->Connection)) link->Waiting = false;
  if (result.Listed) {
    const TStatus& s = result.Status;
    r->Status = MHD_HTTP_OK;
    r->Reply = "{\"result\":\"listed\",\"address\":\"" + result.Address +
               "\",\"name\":" + JsonQuoted(s.Name) + ",\"map\":" + JsonQuoted(s.Map) +
               ",\"players\":" + std::to_string(s.Players) +
               ",\"max_players\":" + std::to_string(s.MaxPlayers) + "}";
  } else {
    r->Status = MHD_HTTP_BAD_GATEWAY;
    r->Reply = "{\"result\":\"unreachable\",\"address\":\"" + result.Address +
               "\",\"message\":\"no answer from UDP port " + std::to_string(result.UdpPort) +
               ": the host's firewall or router must let it through\"}";
  }
  MHD_resume_connection(r->Connection);
}
