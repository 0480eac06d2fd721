#include "platform/errors.h"

#include <cstdio>
#include <utility>

namespace {
std::function<void(const std::string&)> errorBox;
}  // namespace

void ShowErrorBox(const std::string& reason) {
  if (errorBox) {
    errorBox(reason);
    return;
  }
  std::fprintf(stderr, "Error: %s\n", reason.c_str());
}

void SetErrorBox(std::function<void(const std::string&)> box) {
  errorBox = std::move(box);
}

void RunGuarded(const std::function<void()>& f) {
  // The one boundary where errors of an operation stop: the operation is over, the user
  // sees why, and the next event or tick starts afresh.
  try {
    f();
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (...) {
    ShowErrorBox("Unknown error");
  }
}
