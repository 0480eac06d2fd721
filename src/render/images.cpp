#include "render/images.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "shell/log.h"

TCharTable<TWallTexture, 'A', 'Z'> WallTextures;
TCharTable<TSpriteImage, 'a', 'z'> DecorImages;
TCharTable<TSpriteImage, '0', '9'> ItemImages;
TSpriteImage SkinImages[4][30];
TSpriteImage EffectImages[3][4];
QImage PanelBitmap;
QImage FaceBitmaps[4];
QImage GunBitmaps[6][2];
QImage WeaponIcons[6];
uint16_t PanelY, FaceX, FaceY;
uint16_t GunX[6], GunY[6];
THudPos HudPos[5];

namespace {

// Every sprite file is read into this one image and then copied to its table entry, so a
// missing file inherits whatever the previous file left here.
TSpriteImage ScratchSprite;

// Qt's reader takes an uncompressed bitmap that ends inside its pixel rows and makes up the
// rest; such a file is cut short, not a picture.
bool HoldsAllItsRows(const std::string& b) {
  const auto u16 = [&b](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
  };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (b.size() < 26) return false;
  const uint64_t offset = u32(10), header = u32(14);
  int64_t width, height;
  uint32_t bits, compression = 0;
  if (header == 12) {
    width = u16(18);
    height = u16(20);
    bits = u16(24);
  } else {
    if (b.size() < 34) return false;
    width = static_cast<int32_t>(u32(18));
    height = static_cast<int32_t>(u32(22));
    bits = u16(28);
    compression = u32(30);
  }
  if (compression != 0 && compression != 3) return true;  // run-length coded: Qt checks those
  const uint64_t stride = (static_cast<uint64_t>(std::abs(width)) * bits + 31) / 32 * 4;
  return offset + stride * static_cast<uint64_t>(std::abs(height)) <= b.size();
}

// The file's picture with every pixel opaque: only the colour keys make a pixel clear, never
// an alpha channel that a paint program happened to save. An empty, cut-short or otherwise
// undecodable file, or a name that is no regular file, is reported and then treated as a
// missing file: false, and the caller goes on as without it.
bool ReadBitmapFile(const std::string& fileName, QImage& image) {
  std::string bytes;
  if (ReadRegularFile(HostPath(fileName), bytes) && HoldsAllItsRows(bytes)) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
    image = DecodeWithoutPlugins(QByteArray::fromRawData(reinterpret_cast<const char*>(data), size),
                                 "BMP");
    if (image.isNull()) image.loadFromData(data, size, "BMP");
  }
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    image = QImage();
    WriteLogLine(fileName + " not a usable image!");
    return false;
  }
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] |= 0xFF000000u;
  }
  image = image.convertToFormat(QImage::Format_RGB32);
  return true;
}

inline uint32_t PixelAt(const QImage& image, int x, int y) {
  return static_cast<uint32_t>(image.pixel(x, y)) & 0x00FFFFFFu;
}

void LoadWallTexture(const std::string& fileName, TWallTexture& texture) {
  texture.Width = 1;
  texture.Height = 1;
  QImage image;
  if (!FileExists(fileName) || !ReadBitmapFile(fileName, image)) return;
  texture.Width = static_cast<uint16_t>(std::min(image.width(), 128));
  texture.Height = static_cast<uint16_t>(std::min(image.height(), 128));
  for (int x = 0; x < texture.Width; ++x)
    for (int y = 0; y < texture.Height; ++y) {
      const uint32_t p = PixelAt(image, x, y);
      texture.Pixels[x][y] = p;
      texture.DarkPixels[x][y] = (p >> 1) & 0x7F7F7Fu;
    }
}

// The same as entry = ScratchSprite, but writes only the pieces that differ: the tables lie
// in zero-filled storage that takes no memory until it is written, and the first, small
// pictures leave most of the scratch image zero.
void CopyChangedPieces(TSpriteImage& entry) {
  constexpr size_t piece = 64;
  auto* to = reinterpret_cast<unsigned char*>(&entry);
  const auto* from = reinterpret_cast<const unsigned char*>(&ScratchSprite);
  for (size_t at = 0; at < sizeof entry; at += piece) {
    const size_t n = std::min(piece, sizeof entry - at);
    if (std::memcmp(to + at, from + at, n) != 0) std::memcpy(to + at, from + at, n);
  }
}

void LoadSpriteSet(const std::string& fileName, TSpriteImage& entry) {
  LoadSpriteImage(fileName, ScratchSprite);
  CopyChangedPieces(entry);
}

// Gun pictures leave out every pixel of the colour of their own top-left pixel; an alpha of
// 0 there lets the overlay's painter skip them.
void MakeGunTransparent(QImage& gun) {
  if (gun.isNull()) return;
  gun = gun.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = gun.pixel(0, 0) | 0xFF000000u;
  for (int y = 0; y < gun.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(gun.scanLine(y));
    for (int x = 0; x < gun.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] &= 0x00FFFFFFu;
  }
}

}  // namespace

// Told a format, Qt's reader still loads every image plugin there is to ask whether it reads
// that format better, and those plugins then stay in memory; the formats asked for here are
// Qt's own. Null if the bytes do not decode as that format: the caller then asks Qt the
// usual way, which may still find another format in them.
QImage DecodeWithoutPlugins(QByteArray bytes, const char* format) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

void LoadSpriteImage(const std::string& fileName, TSpriteImage& image) {
  QImage file;
  if (FileExists(fileName) && ReadBitmapFile(fileName, file)) {
    const int w = std::min(file.width(), 64), h = std::min(file.height(), 64);
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) image.Pixels[x][y] = PixelAt(file, x, y);
    image.Width = static_cast<uint8_t>(w);
    image.Height = static_cast<uint8_t>(h);
  }
  image.Lift = 0;
  if (image.Width == 0) image.Width = 1;
  if (image.Height == 0) image.Height = 1;
  // A magenta key marks a picture that hangs from the ceiling: its top edge sits just
  // under the 240-unit ceiling.
  if (image.Pixels[0][0] == 0x00FF00FFu)
    image.Lift = static_cast<uint8_t>(static_cast<int>(240.0L - 3.75L * image.Height));
}

QImage LoadHudBitmap(const std::string& fileName) {
  QImage bitmap(1, 1, QImage::Format_RGB32);
  bitmap.fill(Qt::white);  // white is clear on the overlay, so a missing picture shows nothing
  QImage file;
  if (!FileExists(fileName))
    WriteLogLine(fileName + " not found!");
  else if (ReadBitmapFile(fileName, file))
    bitmap = file;
  return bitmap;
}

void LoadImages() {
  for (int c = 'A'; c <= 'Z'; ++c)
    LoadWallTexture(std::string("sprites\\w") + char(c) + ".bmp", WallTextures[c]);

  std::memset(&ScratchSprite, 0, sizeof ScratchSprite);
  for (int c = 'a'; c <= 'z'; ++c)
    LoadSpriteSet(std::string("sprites\\d") + char(c) + ".bmp", DecorImages[c]);
  for (int t = 0; t < 4; ++t)
    for (int f = 0; f < 30; ++f)
      LoadSpriteSet("sprites\\skin_" + std::to_string(t) + "_" + std::to_string(f) + ".bmp",
                    SkinImages[t][f]);
  for (int t = 0; t < 4; ++t)
    FaceBitmaps[t] = LoadHudBitmap("sprites\\hud_skin_" + std::to_string(t) + ".bmp");
  for (int k = 0; k < 3; ++k)
    for (int f = 0; f < 4; ++f)
      LoadSpriteSet("sprites\\e" + std::to_string(k) + "_" + std::to_string(f) + ".bmp",
                    EffectImages[k][f]);
  for (int c = '0'; c <= '9'; ++c)
    LoadSpriteSet(std::string("sprites\\it") + char(c) + ".bmp", ItemImages[c]);

  PanelBitmap = LoadHudBitmap("sprites\\hudpanel.bmp");

  for (int w = 1; w <= 5; ++w)
    for (int p = 0; p < 2; ++p) {
      QImage& gun = GunBitmaps[w][p];
      gun = LoadHudBitmap("sprites\\hud_g" + std::to_string(w) + "_" + std::to_string(p) + ".bmp");
      MakeGunTransparent(gun);
      GunX[w] = static_cast<uint16_t>(160 - gun.width() / 2);
      GunY[w] = static_cast<uint16_t>(120 - gun.height());
    }
  for (int w = 1; w <= 5; ++w)
    WeaponIcons[w] = LoadHudBitmap("sprites\\hud_w" + std::to_string(w) + ".bmp");
  PlaceHudOnPanel();
}

void PlaceHudOnPanel() {
  PanelY = static_cast<uint16_t>(120 - PanelBitmap.height());
  FaceX = 278;
  FaceY = static_cast<uint16_t>(PanelY + 14);
  const uint8_t textY = static_cast<uint8_t>(PanelY + 13);
  HudPos[0] = {10, textY};
  HudPos[1] = {59, textY};
  HudPos[2] = {116, textY};
  HudPos[3] = {168, textY};
  HudPos[4] = {218, static_cast<uint8_t>(PanelY + 6)};
}
