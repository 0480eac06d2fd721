// The server list under load, on loopback only: vorlen-master lists N servers (10,000 by
// default) whose status answers come from one UDP socket per server, each on an address of
// its own (127.1.x.y, as servers on the internet have one address each); then it is kept
// busy with registrations for a while, and servers.json is fetched plain and gzipped.
//   bench/vorlen_master_bench [servers] [seconds of sustained registrations]
// Prints the registrations a second (first listing and sustained), the time and bytes of
// servers.json, and the master's peak memory. Bounded: it gives up after two minutes.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "status/query.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint16_t ServerPort = 20000;
constexpr int InFlight = 128;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string AddressOf(int i) {
  return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

const char* const Maps[] = {"greathall", "twinforts", "cellars", "courtyard"};

std::string RandomName(std::mt19937& random, size_t length) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 #[]-";
  std::string name;
  for (size_t i = 0; i < length; ++i) name += letters[random() % (sizeof letters - 1)];
  return name;
}

// The stand-in servers: one socket each, answered from one thread through epoll.
struct TAnswerers {
  std::vector<int> Fds;
  std::vector<TStatus> Status;
  std::atomic<bool> Stop{false};
  std::atomic<long> Queries{0};
  std::thread Thread;
  int Epoll = -1;

  bool Open(int count) {
    std::mt19937 random(7);
    Epoll = epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < count; ++i) {
      int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(ServerPort);
      inet_pton(AF_INET, AddressOf(i).c_str(), &a.sin_addr);
      if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "cannot bind %s:%u\n", AddressOf(i).c_str(), ServerPort);
        return false;
      }
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u32 = uint32_t(i);
      epoll_ctl(Epoll, EPOLL_CTL_ADD, fd, &ev);
      Fds.push_back(fd);
      // Answers like those of real servers: names of their own (random letters, so that the
      // list compresses no better than a real one would), a map, up to 8 players.
      TStatus s;
      s.Name = RandomName(random, 8 + random() % 20);
      s.Map = Maps[random() % 4];
      s.MaxPlayers = 24;
      s.Players = uint8_t(i % 9);
      s.Bots = uint8_t(i % 3);
      for (int p = 0; p < s.Players; ++p)
        s.List.push_back({uint8_t(p), uint8_t(p % 2), uint8_t(random() % 30), 2, 3,
                          RandomName(random, 4 + random() % 10)});
      Status.push_back(s);
    }
    Thread = std::thread([this] { Run(); });
    return true;
  }
  void Run() {
    epoll_event events[256];
    while (!Stop) {
      int n = epoll_wait(Epoll, events, 256, 50);
      for (int k = 0; k < n; ++k) {
        int i = int(events[k].data.u32);
        char buf[64];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t got;
        while ((got = recvfrom(Fds[i], buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len)) > 0) {
          if (got != 5 || uint8_t(buf[0]) != msgStatusQuery) continue;
          ++Queries;
          std::string answer = EncodeStatusAnswer(reinterpret_cast<uint8_t*>(buf + 1), Status[i]);
          sendto(Fds[i], answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
      }
    }
  }
  ~TAnswerers() {
    Stop = true;
    if (Thread.joinable()) Thread.join();
    for (int fd : Fds) close(fd);
    if (Epoll >= 0) close(Epoll);
  }
};

size_t Discard(char*, size_t size, size_t n, void*) {
  return size * n;
}

struct TCounts {
  long Listed = 0, Unreachable = 0, Refused = 0, Failed = 0;
  long Total() const { return Listed + Unreachable + Refused + Failed; }
};

// count registrations, of the span servers from first on in turn, InFlight at once, until
// they are done or the deadline passes.
TCounts Register(const std::string& url, int first, int span, long count,
                 Clock::time_point deadline) {
  static const std::string body = "{\"port\":" + std::to_string(ServerPort) + "}";
  CURLM* multi = curl_multi_init();
  TCounts counts;
  long started = 0;
  int running = 0;
  while ((started < count && Clock::now() < deadline) || running > 0) {
    while (running < InFlight && started < count && Clock::now() < deadline) {
      int server = first + int(started % span);
      CURL* e = curl_easy_init();
      curl_easy_setopt(e, CURLOPT_URL, url.c_str());
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(e, CURLOPT_INTERFACE, ("host!" + AddressOf(server)).c_str());
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Discard);
      curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(e, CURLOPT_TIMEOUT, 10L);
      curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
      curl_multi_add_handle(multi, e);
      ++started;
      ++running;
    }
    int still = 0;
    curl_multi_perform(multi, &still);
    curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    CURLMsg* m;
    int left;
    while ((m = curl_multi_info_read(multi, &left))) {
      if (m->msg != CURLMSG_DONE) continue;
      long status = 0;
      curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &status);
      if (m->data.result != CURLE_OK) ++counts.Failed;
      else if (status == 200) ++counts.Listed;
      else if (status == 502) ++counts.Unreachable;
      else ++counts.Refused;
      curl_multi_remove_handle(multi, m->easy_handle);
      curl_easy_cleanup(m->easy_handle);
      --running;
    }
  }
  curl_multi_cleanup(multi);
  return counts;
}

// The same from Clients threads at once, each with servers of its own: one thread of
// libcurl cannot open connections as fast as the master takes them.
constexpr int Clients = 4;
TCounts RegisterAll(const std::string& url, int servers, long count, Clock::time_point deadline) {
  TCounts part[Clients];
  std::vector<std::thread> threads;
  for (int t = 0; t < Clients; ++t)
    threads.emplace_back([&, t] {
      int first = servers * t / Clients, span = servers * (t + 1) / Clients - first;
      part[t] = Register(url, first, span, count / Clients, deadline);
    });
  TCounts all;
  for (int t = 0; t < Clients; ++t) {
    threads[t].join();
    all.Listed += part[t].Listed;
    all.Unreachable += part[t].Unreachable;
    all.Refused += part[t].Refused;
    all.Failed += part[t].Failed;
  }
  return all;
}

struct TFetch {
  double Ms = 0;
  size_t Bytes = 0;
};

size_t Count(char*, size_t size, size_t n, void* total) {
  *static_cast<size_t*>(total) += size * n;
  return size * n;
}

TFetch Fetch(const std::string& url, bool gzip) {
  CURL* e = curl_easy_init();
  TFetch f;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Count);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &f.Bytes);
  curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  curl_slist* headers = nullptr;
  if (gzip) headers = curl_slist_append(headers, "Accept-Encoding: gzip");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  auto start = Clock::now();
  curl_easy_perform(e);
  f.Ms = Seconds(start) * 1000;
  curl_slist_free_all(headers);
  curl_easy_cleanup(e);
  return f;
}

// The user and system time of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string PeakMemory(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return line.substr(6);
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  int servers = argc > 1 ? std::atoi(argv[1]) : 10000;
  int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  if (servers < 1 || servers > 60000 || seconds < 1 || seconds > 60) {
    std::fprintf(stderr, "usage: vorlen_master_bench [servers 1..60000] [seconds 1..60]\n");
    return 2;
  }
  auto deadline = Clock::now() + std::chrono::minutes(2);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_max < rlim_t(servers) + 1024) {
    std::fprintf(stderr, "the descriptor limit (%lu) is too low for %d servers\n",
                 static_cast<unsigned long>(files.rlim_max), servers);
    return 1;
  }

  char dir[] = "/tmp/vorlen-master-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string log = std::string(dir) + "/master.log";
  std::string master = std::string(VORLEN_GAME_DIR) + "/vorlen-master";
  std::vector<std::string> args = {master, "--address", "127.0.0.1", "--port", "0",
                                   "--max-servers", std::to_string(servers),
                                   "--max-connections", "4000"};
  std::vector<char*> argvMaster;
  for (std::string& a : args) argvMaster.push_back(a.data());
  argvMaster.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, master.c_str(), &actions, nullptr, argvMaster.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", master.c_str());
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  int port = 0;
  for (int i = 0; i < 500 && port == 0; ++i) {
    std::ifstream f(log);
    std::stringstream s;
    s << f.rdbuf();
    size_t at = s.str().find(" port ");
    if (at != std::string::npos && s.str().find(',', at) != std::string::npos)
      port = std::atoi(s.str().c_str() + at + 6);
    else
      usleep(10000);
  }
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  curl_global_init(CURL_GLOBAL_DEFAULT);

  int rc = 0;
  {
    TAnswerers answerers;
    if (port == 0 || !answerers.Open(servers)) {
      rc = 1;
    } else {
      std::printf("vorlen-master with %d servers on loopback, %d registrations in flight\n",
                  servers, InFlight * Clients);
      auto start = Clock::now();
      TCounts first = RegisterAll(base + "/register", servers, servers, deadline);
      double firstSeconds = Seconds(start);
      std::printf("first listing:   %ld listed, %ld unreachable, %ld refused, %ld failed in %.2f s: %.0f registrations/s\n",
                  first.Listed, first.Unreachable, first.Refused, first.Failed, firstSeconds,
                  double(first.Total()) / firstSeconds);

      start = Clock::now();
      double cpu = CpuSeconds(pid);
      TCounts again = RegisterAll(base + "/register", servers, 1L << 40,
                               std::min(deadline, Clock::now() + std::chrono::seconds(seconds)));
      double againSeconds = Seconds(start);
      std::printf("sustained:       %ld listed, %ld unreachable, %ld refused, %ld failed in %.2f s: %.0f registrations/s (each one UDP check)\n",
                  again.Listed, again.Unreachable, again.Refused, again.Failed, againSeconds,
                  double(again.Total()) / againSeconds);
      std::printf("                 the master used %.0f %% of one core meanwhile\n",
                  100 * (CpuSeconds(pid) - cpu) / againSeconds);
      std::printf("UDP queries answered by the stand-ins: %ld\n", answerers.Queries.load());

      // The allowance of every address comes back before the next registrations.
      usleep(1100000);
      // A fetch after a change rebuilds the document (plain and gzip) once the last rebuild
      // is 0.1 ms a server old; the next ones are served as built, and so are fetches that
      // each follow a change at once, as they do while servers keep registering.
      for (bool gzip : {false, true}) {
        std::vector<double> rebuilt, cached, changing;
        size_t bytes = 0;
        for (int i = 0; i < 9 && Clock::now() < deadline; ++i) {
          if (Register(base + "/register", i + (gzip ? 9 : 0), 1, 1, deadline).Listed != 1)
            std::printf("a registration before a fetch was not listed\n");
          usleep(1000 + useconds_t(servers) * 100);
          TFetch f = Fetch(base + "/servers.json", gzip);
          rebuilt.push_back(f.Ms);
          for (int k = 0; k < 5; ++k) cached.push_back(Fetch(base + "/servers.json", gzip).Ms);
          for (int k = 0; k < 3; ++k) {
            Register(base + "/register", (18 + i * 3 + k) % servers, 1, 1, deadline);
            changing.push_back(Fetch(base + "/servers.json", gzip).Ms);
          }
          bytes = f.Bytes;
        }
        std::printf("servers.json %-5s %8zu bytes (%5.1f per server): %6.2f ms rebuilt and sent, %6.2f ms as built, %6.2f ms right after a change (medians)\n",
                    gzip ? "gzip" : "plain", bytes, double(bytes) / servers, Median(rebuilt), Median(cached), Median(changing));
      }
      std::printf("master's peak memory:%s\n", PeakMemory(pid).c_str());
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  unlink(log.c_str());
  rmdir(dir);
  curl_global_cleanup();
  return rc;
}
