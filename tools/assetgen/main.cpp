// Draws every picture and synthesises every sound the client loads, into the folder
// given as the only argument; with --icons, the desktop icons instead. The output depends
// on nothing but this code: fixed seeds, no clock, no fonts.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "assetgen.h"

int main(int argc, char** argv) {
  const bool icons = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
  if (argc != 2 && !icons) {
    std::fprintf(stderr,
                 "usage: vorlen-assetgen OUTPUT_FOLDER\n"
                 "       vorlen-assetgen --icons OUTPUT_FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QString dir = QString::fromLocal8Bit(argv[argc - 1]);
  if (icons) {
    if (!QDir().mkpath(dir)) {
      std::fprintf(stderr, "assetgen: cannot create %s\n", argv[2]);
      return 1;
    }
    MakeIcons(dir);
    return 0;
  }
  for (const char* sub : {"sprites", "sounds", "help/img"}) {
    if (!QDir().mkpath(dir + "/" + sub)) {
      std::fprintf(stderr, "assetgen: cannot create %s/%s\n", argv[1], sub);
      return 1;
    }
  }
  MakeWalls(dir);
  MakeDecorations(dir);
  MakeItems(dir);
  MakeEffects(dir);
  MakeSkins(dir);
  MakeHud(dir);
  MakeSounds(dir);
  return 0;
}
