#include "render/images.h"

TWallTexture WallTextures[256];
TSpriteImage DecorImages[256];
TSpriteImage ItemImages[256];
TSpriteImage SkinImages[4][30];
TSpriteImage EffectImages[3][4];
QImage PanelBitmap;
QImage FaceBitmaps[4];
QImage GunBitmaps[6][2];
QImage WeaponIcons[6];
uint16_t PanelY, FaceX, FaceY;
uint16_t GunX[6], GunY[6];
THudPos HudPos[5];

void LoadImages() {}
void LoadSpriteImage(const std::string&, TSpriteImage&) {}
QImage LoadHudBitmap(const std::string&) { return QImage(1, 1, QImage::Format_RGB32); }
