// The registration thread: one curl multi handle with at most one request per master in
// flight, woken by the tick (a change) or by shutdown through curl_multi_wakeup, and
// otherwise asleep until the next registration is due.
#include "host/announce.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "base/base.h"
#include "base/slots.h"
#include "game/match.h"
#include "host/serverlist.h"

namespace {

struct TMaster {
  std::string Url;
  TMasterSchedule Schedule;
  CURL* Request = nullptr;
  TBoundedBody Body;
  curl_slist* Headers = nullptr;
  std::string Logged;  // the outcome last written to the log
};

std::thread Worker;
CURLM* Multi = nullptr;
std::atomic<bool> StopAsked{false};
std::atomic<uint32_t> Changes{0};
std::vector<TMaster> Masters;  // the thread's own once it runs
uint16_t Port = 0;
// The tick's side: what the last tick saw.
uint8_t SeenMap = 0;
int SeenPlayers = -1;

uint64_t NowMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

void Send(TMaster& m, uint64_t now) {
  m.Schedule.Started = true;
  m.Schedule.Changed = false;
  m.Schedule.LastSentMs = now;
  m.Schedule.RetryMs = 0;
  std::string body = "{\"port\":" + std::to_string(Port) + "}";
  m.Body = TBoundedBody{};
  m.Body.Cap = RegisterReplyCap;
  m.Request = MasterRequest(m.Url + "/register", &m.Body, RegisterTimeoutMs);
  if (m.Request == nullptr) return;  // tried again at the next turn
  m.Headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(m.Request, CURLOPT_HTTPHEADER, m.Headers);
  curl_easy_setopt(m.Request, CURLOPT_COPYPOSTFIELDS, body.c_str());
  curl_multi_add_handle(Multi, m.Request);
  m.Schedule.InFlight = true;
}

void Finish(TMaster& m) {
  if (m.Request == nullptr) return;
  curl_multi_remove_handle(Multi, m.Request);
  curl_easy_cleanup(m.Request);
  curl_slist_free_all(m.Headers);
  m.Request = nullptr;
  m.Headers = nullptr;
  m.Schedule.InFlight = false;
}

void Done(TMaster& m, CURLcode result, uint64_t now) {
  long code = 0;
  curl_easy_getinfo(m.Request, CURLINFO_RESPONSE_CODE, &code);
  Finish(m);
  std::string line;
  RegisterOutcome(result, code, m.Body.Bytes, Port, line);
  m.Body = TBoundedBody{};
  // A master that is busy with this address (several servers on one host) is asked again
  // soon, a little apart from the others.
  if (result == CURLE_OK && code == 429)
    m.Schedule.RetryMs = now + RetryBusyMs + std::random_device()() % 1000;
  if (line != m.Logged) ServerLog("Master " + Printable(m.Url) + ": " + line);
  m.Logged = line;
}

void Run() {
  uint32_t seen = Changes.load();
  while (!StopAsked.load()) {
    uint64_t now = NowMs();
    uint32_t changes = Changes.load();
    if (changes != seen)
      for (TMaster& m : Masters) m.Schedule.Changed = true;
    seen = changes;
    for (TMaster& m : Masters)
      if (!m.Schedule.InFlight && NextRegistration(m.Schedule) <= now) Send(m, now);
    int running = 0;
    curl_multi_perform(Multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // The message dies with its handle, which Done removes.
      CURL* done = msg->easy_handle;
      CURLcode result = msg->data.result;
      for (TMaster& m : Masters)
        if (m.Request == done) Done(m, result, NowMs());
    }
    // Asleep until the next one is due (a finished request may make one due at once), a
    // socket has news, or the tick or shutdown wakes it.
    uint64_t due = UINT64_MAX;
    now = NowMs();
    for (TMaster& m : Masters) due = std::min(due, NextRegistration(m.Schedule));
    long waitMs = due <= now ? 0 : long(std::min<uint64_t>(due - now, 1000));
    if (waitMs > 0) curl_multi_poll(Multi, nullptr, 0, int(waitMs), nullptr);
  }
  for (TMaster& m : Masters) Finish(m);
}

}  // namespace

uint64_t NextRegistration(const TMasterSchedule& s) {
  if (!s.Started) return 0;
  if (s.InFlight) return UINT64_MAX;
  uint64_t due = s.LastSentMs + RegisterEveryMs;
  if (s.RetryMs) due = std::min(due, std::max(s.RetryMs, s.LastSentMs + RegisterGapMs));
  if (s.Changed) due = std::min(due, s.LastSentMs + RegisterGapMs);
  return due;
}

void AnnounceStart(const std::vector<std::string>& masters, uint16_t port) {
  if (masters.empty() || Worker.joinable()) return;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Multi = curl_multi_init();
  Port = port;
  Masters.clear();
  for (const std::string& url : masters)
    Masters.push_back(TMaster{url, {}, nullptr, {}, nullptr, ""});
  StopAsked = false;
  SeenMap = CurrentMapId;
  SeenPlayers = UsedSlots();
  Worker = std::thread(Run);
}

void AnnounceTick() {
  if (!Worker.joinable()) return;
  int players = UsedSlots();
  if (CurrentMapId == SeenMap && players == SeenPlayers) return;
  SeenMap = CurrentMapId;
  SeenPlayers = players;
  ++Changes;
  curl_multi_wakeup(Multi);
}

void AnnounceStop() {
  if (!Worker.joinable()) return;
  StopAsked = true;
  curl_multi_wakeup(Multi);
  Worker.join();
  curl_multi_cleanup(Multi);
  Multi = nullptr;
  Masters.clear();
  curl_global_cleanup();
}
