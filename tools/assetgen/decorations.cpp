// The decorations a..z, by the map letter that places each.
#include "decorations.h"
#include "assetgen.h"
#include "canvas.h"

void MakeDecorations(const QString& dir) {
  QImage decor[26] = {
      CeilingLamp(),                                     // a
      Puddle(),                                          // b
      Chandelier(),                                      // c
      Bones(),                                           // d
      Barrel(Rgb(140, 92, 48), Rgb(70, 70, 74), false),  // e
      Pillar(),                                          // f
      PottedPlant(),                                     // g
      TableChairs(),                                     // h
      Armour(),                                          // i
      Well(),                                            // j
      Tree(),                                            // k
      Vase(),                                            // l
      Cage(),                                            // m
      Flag(),                                            // n
      LampPost(),                                        // o
      Crates(),                                          // p
      Bust(),                                            // q
      Barrel(Rgb(60, 120, 60), Rgb(50, 80, 50), true),   // r
      Bed(),                                             // s
      SpearRack(),                                       // t
      Sacks(),                                           // u
      Brazier(),                                         // v
      Bush(),                                            // w
      Rubble(),                                          // x
      Candelabra(),                                      // y
      Gravestone(),                                      // z
  };
  for (int i = 0; i < 26; ++i) SaveBmp(decor[i], dir + "/sprites/d" + QChar('a' + i) + ".bmp");
}
