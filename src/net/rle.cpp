#include "net/rle.h"

#include <cstdint>

std::string RleDecode(const std::string& e) {
  std::string d;
  const size_t L = e.size();
  for (size_t i = 0; i < L; i += 2) {
    const uint8_t c = static_cast<uint8_t>(e[i]);
    // An odd length leaves the last count without its character: it repeats code 0.
    const char ch = i + 1 < L ? e[i + 1] : '\0';
    d.append(c, ch);
  }
  return d;
}

std::string RleEncode(const std::string& row) {
  std::string e;
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && row[i + run] == row[i] && run < 255) ++run;
    e.push_back(static_cast<char>(run));
    e.push_back(row[i]);
    i += run;
  }
  return e;
}
