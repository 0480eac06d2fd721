/*
 * Gives each render test the same empty start: client state, world, picture tables, window link
 * and frame buffer are reset before it runs. Helpers then save bitmaps, place the viewer in client
 * slot 1 and read back pixels, while one Qt application serves the whole run.
 */
#include "render_fixture.h"

#include <QDir>
#include <QGuiApplication>
#include <cstring>

#include "platform/files.h"
#include "render/buffers.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/images.h"
#include "shell/link.h"
#include "shell/state.h"
#include "world/map.h"

namespace {

// Fonts need a GUI application; one lives for the whole test program.
class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "render_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
};
const testing::Environment* const qtEnvironment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void WriteBmp(const std::string& systemName, const QImage& image) {
  const std::string path = HostPath(systemName);
  // Section 0 to -2 cuts off the file name, leaving the folder to create.
  QDir().mkpath(QString::fromStdString(path).section('/', 0, -2));
  ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP")) << path;
}

QImage SolidImage(int width, int height, uint32_t colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(colour | 0xFF000000u));
  return image;
}

void RenderTest::SetUp() {
  ResetClientStateForTests();
  ResetWorld();
  std::memset(&WallTextures, 0, sizeof WallTextures);
  std::memset(&DecorImages, 0, sizeof DecorImages);
  std::memset(&ItemImages, 0, sizeof ItemImages);
  std::memset(SkinImages, 0, sizeof SkinImages);
  std::memset(EffectImages, 0, sizeof EffectImages);
  SetWindowLink(nullptr);
  HeadlessWindow() = THeadlessWindow{};
  InitFrameBuffer();
}

void RenderTest::TearDown() {
  SetWindowLink(nullptr);
}

// Sets only client state and LocalAngle; CamX, CamY and the direction stay as they were until the
// camera is updated.
void RenderTest::PlaceViewer(float x, float y, uint16_t angle) {
  SelfIndex = 1;
  ViewIndex = 1;
  Clients[1].State = 3;
  Clients[1].PrevState = 3;
  Clients[1].FX = x;
  Clients[1].FY = y;
  Clients[1].Angle = angle;
  LocalAngle = angle;
}

uint32_t RenderTest::Pixel(int x, int y) {
  return FrameBits[x + y * ViewWidth];
}
