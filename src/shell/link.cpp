#include "shell/link.h"

#include <fstream>

namespace {
THeadlessWindow headless;
TWindowLink* current = &headless;
}  // namespace

void THeadlessWindow::SaveClientArea(const std::string& path) {
  // Without a window there is no picture; an empty file still claims the number, so the
  // numbering of screenshots can be tested headless.
  std::ofstream(path, std::ios::binary);
  Screenshots.push_back(path);
}

TWindowLink* WindowLink() {
  return current;
}

void SetWindowLink(TWindowLink* link) {
  current = link ? link : &headless;
}

THeadlessWindow& HeadlessWindow() {
  return headless;
}
