// vorlen-starter-config FILE: writes the starter options (options/starter.h) to FILE, the
// 51 bytes of the options record as the client's Save writes them.
#include <cstdio>

#include "options/starter.h"
#include "shell/state.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorlen-starter-config FILE\n");
    return 2;
  }
  SetStarterOptions();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const size_t put = std::fwrite(&Options, 1, sizeof(TOptions), f);
  if (std::fclose(f) != 0 || put != sizeof(TOptions)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
