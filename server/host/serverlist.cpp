// Requests to the masters and the reading of their answers. The bodies go through a SAX
// walk of nlohmann's parser: no tree is built, nesting deeper than a few levels stops the
// parse, and only the few strings this side uses are kept.
#include "host/serverlist.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

namespace {

using TJson = nlohmann::json;

// Where a string value sits: one entry per open container, whether it is an object and,
// in an object, the key being read.
struct TLevel {
  bool Object;
  std::string Key;
};

class TJsonWalk : public nlohmann::json_sax<TJson> {
 public:
  static constexpr size_t MostDepth = 16;
  std::vector<TLevel> Stack;
  bool RootObject = false, Began = false;
  // Called for every string value with the containers around it.
  virtual void Value(std::string& text) = 0;
  virtual void ArrayBegins() {}

  bool null() override { return Root(false); }
  bool boolean(bool) override { return Root(false); }
  bool number_integer(number_integer_t) override { return Root(false); }
  bool number_unsigned(number_unsigned_t) override { return Root(false); }
  bool number_float(number_float_t, const string_t&) override { return Root(false); }
  bool binary(binary_t&) override { return false; }
  bool string(string_t& text) override {
    if (!Root(false)) return false;
    Value(text);
    return true;
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t& text) override {
    Stack.back().Key = text;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override {
    if (!Open(false)) return false;
    ArrayBegins();
    return true;
  }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // A value at the top that is no object ends the walk: neither document is anything else.
  bool Root(bool object) {
    if (!Began) {
      Began = true;
      RootObject = object;
    }
    return RootObject;
  }
  bool Open(bool object) {
    if (!Root(object) || Stack.size() >= MostDepth) return false;
    Stack.push_back({object, ""});
    return true;
  }
  bool Close() {
    Stack.pop_back();
    return true;
  }
};

// The string members of the top object: result, address, message.
class TTopStrings : public TJsonWalk {
 public:
  std::string Result, Address, Message;
  void Value(std::string& text) override {
    if (Stack.size() != 1) return;
    if (Stack[0].Key == "result") Result = text;
    if (Stack[0].Key == "address") Address = text;
    if (Stack[0].Key == "message") Message = text;
  }
};

bool ParseAddress(const std::string& text, sockaddr_in& out);

class TServerAddresses : public TJsonWalk {
 public:
  std::vector<sockaddr_in>* Out = nullptr;
  std::set<std::pair<uint32_t, uint16_t>> Seen;
  bool SawServers = false;
  void ArrayBegins() override { SawServers |= Stack.size() == 2 && Stack[0].Key == "servers"; }
  void Value(std::string& text) override {
    if (Stack.size() != 3 || Stack[0].Key != "servers" || Stack[1].Object || !Stack[2].Object ||
        Stack[2].Key != "address" || int(Out->size()) >= MostListedAddresses)
      return;
    sockaddr_in a{};
    if (ParseAddress(text, a) && Seen.insert({a.sin_addr.s_addr, a.sin_port}).second)
      Out->push_back(a);
  }
};

// A plain dotted IPv4 address and a port; none that would reach more than one host.
bool ParseAddress(const std::string& text, sockaddr_in& out) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size() || text.size() - colon > 6)
    return false;
  std::string port = text.substr(colon + 1);
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  long p = std::strtol(port.c_str(), nullptr, 10);
  in_addr ip{};
  if (p < 1 || p > 65535 || inet_pton(AF_INET, text.substr(0, colon).c_str(), &ip) != 1)
    return false;
  uint8_t first = uint8_t(ntohl(ip.s_addr) >> 24);
  if (first == 0 || first >= 224) return false;  // unspecified, multicast, reserved, broadcast
  out = sockaddr_in{};
  out.sin_family = AF_INET;
  out.sin_addr = ip;
  out.sin_port = htons(uint16_t(p));
  return true;
}

// Printable ASCII and at most 120 bytes of what a master said, for one log line.
std::string Clean(const std::string& text) {
  std::string out = text.substr(0, 120);
  for (char& c : out)
    if (uint8_t(c) < 32 || uint8_t(c) >= 127) c = '?';
  return out;
}

size_t WriteBody(char* data, size_t, size_t n, void* user) {
  TBoundedBody* body = static_cast<TBoundedBody*>(user);
  if (body->Bytes.size() + n > body->Cap) return 0;  // the transfer fails: too long
  body->Bytes.append(data, n);
  return n;
}

bool Resolve(const std::string& hostPort, sockaddr_in& out) {
  size_t colon = hostPort.rfind(':');
  return ResolveIPv4(hostPort.substr(0, colon), hostPort.substr(colon + 1), out);
}

}  // namespace

CURL* MasterRequest(const std::string& url, TBoundedBody* body, long totalMs) {
  CURL* h = curl_easy_init();
  if (h == nullptr) return nullptr;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // The master checks the UDP port at the IPv4 address the registration comes from.
  curl_easy_setopt(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, totalMs);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "vorlen-server");
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // whatever this libcurl decodes
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, body);
  return h;
}

TRegisterResult RegisterOutcome(CURLcode curlError, long httpCode, const std::string& body,
                                uint16_t port, std::string& line) {
  if (curlError == CURLE_WRITE_ERROR) {
    line = "its answer is longer than " + std::to_string(RegisterReplyCap / 1024) + " KB";
    return rrFailed;
  }
  if (curlError != CURLE_OK) {
    line = std::string("cannot reach it: ") + curl_easy_strerror(curlError);
    return rrFailed;
  }
  TTopStrings top;
  TJson::sax_parse(body, &top);
  if (httpCode == 200 && top.Result == "listed") {
    line = "listed as " + Clean(top.Address);
    return rrListed;
  }
  // A 502 of a proxy in front of a master that is down is no verdict on the UDP port.
  if (httpCode == 502 && top.Result == "unreachable") {
    line = "not reachable on UDP port " + std::to_string(port) + " (open it in the firewall)";
    return rrUnreachable;
  }
  line = "HTTP error " + std::to_string(httpCode);
  if (httpCode == 200) line = "an answer that is no listing (HTTP 200)";
  if (!top.Message.empty()) line += ": " + Clean(top.Message);
  return rrFailed;
}

bool ParseServerList(const std::string& body, std::vector<sockaddr_in>& out, std::string& why) {
  TServerAddresses walk;
  walk.Out = &out;
  bool whole = TJson::sax_parse(body, &walk);
  if (!walk.RootObject || !walk.SawServers) {
    why = walk.RootObject ? "no \"servers\" list in its servers.json"
                          : "its servers.json is no JSON object";
    return false;
  }
  // A document cut short still gave its first entries; each is checked when it is asked.
  if (!whole) why = "its servers.json is broken after " + std::to_string(out.size()) + " servers";
  return true;
}

void FetchServerLists(const std::vector<std::string>& masters, std::vector<sockaddr_in>& out,
                      std::string& errors) {
  if (masters.empty()) return;
  CURLM* multi = curl_multi_init();
  std::vector<TBoundedBody> bodies(masters.size());
  std::vector<CURL*> handles(masters.size(), nullptr);
  for (size_t i = 0; i < masters.size(); ++i) {
    bodies[i].Cap = ServerListCap;
    handles[i] = MasterRequest(masters[i] + "/servers.json", &bodies[i], 15000);
    if (handles[i]) curl_multi_add_handle(multi, handles[i]);
  }
  std::vector<CURLcode> results(masters.size(), CURLE_FAILED_INIT);
  for (int running = 1; running > 0;) {
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      for (size_t i = 0; i < masters.size(); ++i)
        if (handles[i] == m->easy_handle) results[i] = m->data.result;
    }
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  std::set<std::pair<uint32_t, uint16_t>> seen;
  for (const sockaddr_in& a : out) seen.insert({a.sin_addr.s_addr, a.sin_port});
  for (size_t i = 0; i < masters.size(); ++i) {
    long code = 0;
    if (handles[i]) curl_easy_getinfo(handles[i], CURLINFO_RESPONSE_CODE, &code);
    std::string why;
    std::vector<sockaddr_in> listed;
    if (results[i] == CURLE_WRITE_ERROR)
      why = "its servers.json is longer than " + std::to_string(ServerListCap >> 20) + " MB";
    else if (results[i] != CURLE_OK)
      why = std::string("cannot reach it: ") + curl_easy_strerror(results[i]);
    else if (code != 200)
      why = "HTTP error " + std::to_string(code);
    else
      ParseServerList(bodies[i].Bytes, listed, why);
    for (const sockaddr_in& a : listed)
      if (int(out.size()) < MostListedAddresses &&
          seen.insert({a.sin_addr.s_addr, a.sin_port}).second)
        out.push_back(a);
    if (!why.empty()) errors += "vorlen-server: master " + masters[i] + ": " + why + "\n";
    if (handles[i]) {
      curl_multi_remove_handle(multi, handles[i]);
      curl_easy_cleanup(handles[i]);
    }
  }
  curl_multi_cleanup(multi);
}

int RunList(const TServerConfig& config, std::string& out, std::string& err) {
  TListRound round;
  round.Broadcast = config.ListFrom.empty();
  for (uint32_t p = config.ListPortFirst; p <= config.ListPortLast; ++p)
    round.Ports.push_back(uint16_t(p));
  for (const std::string& a : config.ListFrom) {
    sockaddr_in to{};
    if (!Resolve(a, to)) {
      err = "vorlen-server: cannot resolve '" + a + "'\n";
      return 2;
    }
    round.Direct.push_back(to);
  }
  // The masters' lists come each address once; only those of --list-from can repeat them.
  std::vector<sockaddr_in> listed;
  FetchServerLists(config.Masters, listed, err);
  size_t given = round.Direct.size();
  for (const sockaddr_in& a : listed)
    if (std::none_of(round.Direct.begin(), round.Direct.begin() + long(given),
                     [&](const sockaddr_in& d) {
                       return a.sin_addr.s_addr == d.sin_addr.s_addr && a.sin_port == d.sin_port;
                     }))
      round.Direct.push_back(a);
  std::vector<TListed> found = RunListRound(round);
  out = config.Json ? ListJson(found) : found.empty() ? "" : ListText(found);
  if (found.empty()) err += "vorlen-server: no servers found\n";
  return found.empty() ? 1 : 0;
}
