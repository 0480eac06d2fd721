// The real server as a child process of a test, started from the run folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// The server as a child process; its standard output is collected line by line.
struct TServerProcess {
  pid_t Pid = -1;
  int Out = -1;
  std::string Log;

  bool Start(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int rc = posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    Out = fds[0];
    fcntl(Out, F_SETFL, O_NONBLOCK);
    return rc == 0;
  }
  void Read() {
    char buf[4096];
    for (;;) {
      ssize_t n = read(Out, buf, sizeof buf);
      if (n <= 0) break;
      Log.append(buf, size_t(n));
    }
  }
  // The port from the server's first report, waiting up to five seconds for it.
  uint16_t Port() {
    for (int i = 0; i < 500; ++i) {
      Read();
      size_t at = Log.find("on UDP port ");
      if (at != std::string::npos && Log.find(',', at) != std::string::npos)
        return uint16_t(std::stoi(Log.substr(at + 12)));
      usleep(10000);
    }
    return 0;
  }
  int Stop() {
    if (Pid <= 0) return -1;
    kill(Pid, SIGINT);
    int status = 0;
    waitpid(Pid, &status, 0);
    Pid = -1;
    Read();
    close(Out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~TServerProcess() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }
};
