// Shared set-up of the render tests: a fresh program state, a scratch folder for bitmap
// files and a few scene helpers.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <string>

#include "support/scratch.h"

// Saves image as a BMP file under the system name (backslashes allowed), making "sprites".
void WriteBmp(const std::string& systemName, const QImage& image);
// A width x height picture filled with one 0x00RRGGBB colour.
QImage SolidImage(int width, int height, uint32_t colour);

class RenderTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts the camera at (x, y) looking along angle (whole degrees) through slot 1, alive.
  void PlaceViewer(float x, float y, uint16_t angle);
  // The frame pixel of column x, row y.
  static uint32_t Pixel(int x, int y);

  ScratchDir scratch;
};
