// Every picture the client shows, loaded once at start-up from "sprites\".
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <string>

struct TWallTexture {
  uint16_t Width;
  uint16_t Height;
  uint32_t Pixels[128][128];  // [column][row], 0x00RRGGBB
  uint32_t DarkPixels[128][128];
};

struct TSpriteImage {
  uint32_t Pixels[64][64];  // [column][row]; Pixels[0][0] is the colour key
  uint8_t Width;
  uint8_t Height;
  uint8_t Lift;
};

// A table indexed by a character from First to Last, holding those entries only.
template <typename T, char First, char Last>
struct TCharTable {
  T Entries[Last - First + 1];
  T& operator[](int c) { return Entries[c - First]; }
  const T& operator[](int c) const { return Entries[c - First]; }
};

// Indexed by the map character itself ('A'..'Z', 'a'..'z', '0'..'9'), by team and frame,
// and by effect kind and frame.
extern TCharTable<TWallTexture, 'A', 'Z'> WallTextures;
extern TCharTable<TSpriteImage, 'a', 'z'> DecorImages;
extern TCharTable<TSpriteImage, '0', '9'> ItemImages;
extern TSpriteImage SkinImages[4][30];
extern TSpriteImage EffectImages[3][4];

// The heads-up pictures, drawn by the overlay's painter.
extern QImage PanelBitmap;
extern QImage FaceBitmaps[4];
extern QImage GunBitmaps[6][2];  // weapon 1..5, picture 0 resting, 1 firing
extern QImage WeaponIcons[6];    // weapon 1..5

struct THudPos {
  uint8_t X, Y;
};
extern uint16_t PanelY, FaceX, FaceY;
extern uint16_t GunX[6], GunY[6];
extern THudPos HudPos[5];

// Every picture is read as opaque: an alpha channel in a file never hides a pixel. A file
// that exists but cannot be read or decoded logs its name + " not a usable image!" (file
// and list) and is then treated as missing.
void LoadImages();
// Places the panel, the face and the four numbers and the weapon icon by the height of
// PanelBitmap (none: a panel 0 tall); the positions wrap as their 16- and 8-bit types do.
void PlaceHudOnPanel();
void LoadSpriteImage(const std::string& fileName, TSpriteImage& image);
QImage LoadHudBitmap(const std::string& fileName);
// The bytes decoded by Qt's own reader for format ("BMP", "PNG") alone, or a null image.
QImage DecodeWithoutPlugins(QByteArray bytes, const char* format);
