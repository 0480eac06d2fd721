/*
 * Compares the pictures THelpBrowser loads with those of a plain QTextBrowser on the same page,
 * then checks that start-up maps no Qt image plugin. The comparison writes its own small page with
 * good, misnamed, damaged and absent pictures. The start-up check runs in a child process on
 * copied game files and reports through its exit code.
 */
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QTextBrowser>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/help_widgets.h"
#include "shell_fixture.h"

namespace {

std::string Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// Red follows x, green follows y and alpha runs from 60 to 220, so all 15 pixels differ and a
// flipped, shifted or opaque result cannot compare equal.
QImage Picture() {
  QImage image(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgba(40 * x, 80 * y, 200, 60 + 40 * x));
  return image;
}

const char* const kEvery[] = {"good.png", "good.bmp",  "bmp.png",
                              "cut.png",  "noise.png", "none.png"};

// Each kind of picture the browser meets: named for its format or not, cut short, or not
// there at all.
void WritePage() {
  // Paths are relative while the test opens the page under dir, so the current directory must be
  // the fixture's. Nothing is written for none.png.
  std::filesystem::create_directories("help/img");
  const std::string png = Encoded(Picture(), "PNG"), bmp = Encoded(Picture(), "BMP");
  WriteFileBytes("help/img/good.png", png);
  WriteFileBytes("help/img/good.bmp", bmp);
  WriteFileBytes("help/img/bmp.png", bmp);
  WriteFileBytes("help/img/cut.png", png.substr(0, png.size() / 2));
  WriteFileBytes("help/img/noise.png", "not a picture at all");
  std::string html = "<p>pictures</p>";
  for (const char* name : kEvery) html += std::string("<img src=\"img/") + name + "\">";
  WriteFileBytes("help/index.html", html);
}

TEST_F(TShell, HelpPicturesLookAsQtsOwnBrowserShowsThem) {
  WritePage();
  const QUrl page =
      QUrl::fromLocalFile(QString::fromStdString((dir.Path() / "help/index.html").string()));
  THelpBrowser ours;
  QTextBrowser plain;
  // The source must be set before loadResource, since the relative image URLs are resolved against
  // it.
  ours.setSource(page);
  plain.setSource(page);
  for (const char* name : kEvery) {
    const QUrl url(QString("img/") + name);
    const QVariant mine = ours.loadResource(QTextDocument::ImageResource, url);
    const QVariant theirs = plain.loadResource(QTextDocument::ImageResource, url);
    // The plain browser hands over bytes, which its document decodes as Qt guesses.
    QImage expected;
    if (theirs.userType() == QMetaType::QByteArray) expected.loadFromData(theirs.toByteArray());
    // Once our browser returns an image, Qt must have decoded the same bytes to an equal one.
    // Otherwise both results must match as they are: raw bytes for a damaged file, an invalid
    // variant for a missing one.
    if (mine.userType() == QMetaType::QImage) {
      EXPECT_FALSE(expected.isNull()) << name;
      EXPECT_EQ(mine.value<QImage>(), expected) << name;
    } else {
      EXPECT_EQ(mine, theirs) << name << ": left to the browser's own way";
    }
  }
  // The loop alone would also pass if our browser never decoded anything, so one picture is
  // required to arrive as an image and one as bytes.
  EXPECT_EQ(ours.loadResource(QTextDocument::ImageResource, QUrl("img/good.png")).userType(),
            QMetaType::QImage);
  EXPECT_EQ(ours.loadResource(QTextDocument::ImageResource, QUrl("img/noise.png")).userType(),
            QMetaType::QByteArray);
}

// Whether any image plugin of Qt's is loaded into this process.
bool ImagePluginLoaded() {
  // Linux lists every mapped file here, and Qt keeps these plugins in a folder named imageformats.
  // The matching line goes to stderr to show which one was loaded.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/imageformats/") != std::string::npos) {
      std::fprintf(stderr, "%s\n", line.c_str());
      return true;
    }
  return false;
}

TEST_F(TShell, StartUpLoadsNoImagePlugin) {
  // In a process of its own: other tests may have loaded the plugins already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the threadsafe style the child starts the test binary afresh and runs this test up to here,
  // so it has a fixture of its own. Exit code 0 means that creating and showing the form and five
  // event passes loaded no plugin.
  EXPECT_EXIT(
      {
        // Shipped files, copied: encoding pictures here would load the plugins itself.
        namespace fs = std::filesystem;
        const fs::path game = BuiltGameDir();
        fs::create_directories("help/img");
        fs::create_directory("sprites");
        fs::copy_file(game / "help/img/it0.png", "help/img/good.png");
        fs::copy_file(game / "sprites/da.bmp", "help/img/good.bmp");
        fs::copy_file(game / "sprites/wA.bmp", "sprites/wA.bmp");
        fs::copy_file(game / "sprites/hudpanel.bmp", "sprites/hudpanel.bmp");
        WriteFileBytes("help/index.html", "<img src=\"img/good.png\"><img src=\"img/good.bmp\">");
        RunGuarded(FormCreate);
        form->show();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        std::exit(ImagePluginLoaded() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
