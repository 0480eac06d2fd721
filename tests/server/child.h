// The server, or its query client, run as the host runs it: a child process with pipes on
// its standard input and output.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch.h"

extern char** environ;

namespace srvtest {

struct TProcess {
  pid_t Pid = -1;
  int In = -1, Out = -1;
  std::string Log;
  bool WithErrors = false;  // standard error goes into Log too

  bool Start(std::vector<std::string> args, bool keepInput = true) {
    // The masters of the tests are on 127.0.0.1: no proxy of the environment in between.
    setenv("no_proxy", "*", 1);
    args.insert(args.begin(), (BuiltGameDir() / "vorlen-server").string());
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (WithErrors) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    In = in[1];
    Out = out[0];
    fcntl(Out, F_SETFL, O_NONBLOCK);
    if (!keepInput) CloseInput();
    return rc == 0;
  }
  void CloseInput() {
    if (In >= 0) close(In);
    In = -1;
  }
  void Write(const std::string& s) { ASSERT_EQ(write(In, s.data(), s.size()), ssize_t(s.size())); }
  void Read() {
    char buf[4096];
    for (ssize_t n; (n = read(Out, buf, sizeof buf)) > 0;) Log.append(buf, size_t(n));
  }
  // Reads until text has come (true) or ms have passed.
  bool WaitFor(const std::string& text, int ms = 5000) {
    for (int i = 0; i < ms / 10; ++i) {
      Read();
      if (Log.find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }
  uint16_t Port() {
    if (!WaitFor("on UDP port ")) return 0;
    return uint16_t(std::stoi(Log.substr(Log.find("on UDP port ") + 12)));
  }
  // The exit status, waiting up to ms; -1 when it had to be killed.
  int Wait(int ms = 5000) {
    for (int i = 0; i < ms / 10; ++i) {
      Read();  // a long output must not fill the pipe and stall the child
      int status = 0;
      if (waitpid(Pid, &status, WNOHANG) == Pid) {
        Pid = -1;
        Read();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }
  // The most memory the process has held so far (VmHWM), in KiB; -1 when unknown.
  long PeakKiB() const {
    std::string status = ReadFileBytes("/proc/" + std::to_string(Pid) + "/status");
    size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
  }
  ~TProcess() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    CloseInput();
    if (Out >= 0) close(Out);
  }
};

}  // namespace srvtest
