// The 26 wall textures A..Z, by the map letter that shows each.
#include "walls.h"
#include "assetgen.h"
#include "canvas.h"

// Builds the whole set in memory, each picture at the index of its letter minus 'A', then saves
// them under dir as sprites/wA.bmp to sprites/wZ.bmp. I, J and R are weathered in place, so those
// calls must follow the assignment to the same entry.
void MakeWalls(const QString& dir) {
  QImage walls[26];
  walls['A' - 'A'] = GreyStone(11);
  walls['B' - 'A'] = Brick(Rgb(150, 58, 40), Rgb(150, 140, 124), 21);
  walls['C' - 'A'] = BlueStone(31);
  walls['D' - 'A'] = Wood(Rgb(140, 96, 54), 16, 41);
  walls['E' - 'A'] = RivetedMetal();
  walls['F' - 'A'] = Door();
  walls['G' - 'A'] = Banner(Rgb(150, 24, 28), Rgb(224, 186, 80), GreyStone(71));
  walls['H' - 'A'] = Picture();
  walls['I' - 'A'] = GreyStone(81);
  Moss(walls['I' - 'A'], 1.0f, 82);
  walls['J' - 'A'] = GreyStone(83);
  Vignette(walls['J' - 'A'], 0.35f, 84);
  Cracks(walls['J' - 'A'], 3, 85);
  walls['K' - 'A'] = BarredWindow();
  walls['L' - 'A'] = Plaque(BlueStone(92));
  walls['M' - 'A'] = Vent();
  walls['N' - 'A'] = CaveRock();
  walls['O' - 'A'] = Marble();
  // The course heights must add up to N, here 13 + 13 + 13 + 12 + 13 = 64; rows below the last
  // course would be painted as part of one big stone.
  walls['P' - 'A'] =
      Masonry({13, 13, 13, 12, 13}, 12, 24,
              {Rgb(110, 74, 130), Rgb(40, 28, 48), 0.2f, 0.06f, 0.22f, 1, 1.0f, 1301});
  walls['Q' - 'A'] =
      Masonry({21, 22, 21}, 24, 40,
              {Rgb(186, 156, 104), Rgb(120, 96, 64), 0.1f, 0.04f, 0.18f, 1, 0.9f, 1401});
  walls['R' - 'A'] = Brick(Rgb(120, 62, 46), Rgb(110, 104, 94), 1501);
  // A negative amount turns the moss upside down, thickest at the top edge.
  Moss(walls['R' - 'A'], -0.6f, 1502);
  walls['S' - 'A'] = HazardSteel();
  walls['T' - 'A'] = Wallpaper();
  walls['U' - 'A'] = GreenTiles();
  walls['V' - 'A'] = Logs();
  walls['W' - 'A'] = TimberFrame();
  walls['X' - 'A'] = LiftDoor();
  walls['Y' - 'A'] = Bookshelf();
  walls['Z' - 'A'] = Torch();
  for (int i = 0; i < 26; ++i) SaveBmp(walls[i], dir + "/sprites/w" + QChar('A' + i) + ".bmp");
}
