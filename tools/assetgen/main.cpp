// Draws every picture and synthesises every sound the client loads, into the folder
// given as the only argument. The output depends on nothing but this code: fixed seeds,
// no clock, no fonts.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "assetgen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorlen-assetgen OUTPUT_FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QString dir = QString::fromLocal8Bit(argv[1]);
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
