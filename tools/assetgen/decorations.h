// The decorations' pictures, by family, for the a..z table in decorations.cpp. Each is a
// sprite on a colour-key background. Standing things touch the bottom row; the two hanging
// lamps start at the top row and use the magenta key, which makes the client lift them to
// the ceiling.
#pragma once

#include <QImage>

#include "canvas.h"

// The materials more than one decoration is made of.
constexpr TRgbF kWood{130, 84, 44}, kIron{80, 82, 88}, kStone{140, 138, 130}, kGold{210, 170, 70},
    kLeaf{60, 120, 44};

// decor_lights.cpp
QImage CeilingLamp();
QImage Chandelier();
QImage LampPost();
QImage Brazier();
QImage Candelabra();

// decor_furniture.cpp
QImage Barrel(TRgbF body, TRgbF hoop, bool hazard);
QImage TableChairs();
QImage Well();
QImage Cage();
QImage Crates();
QImage Bed();
QImage SpearRack();
QImage Sacks();

// decor_nature.cpp
QImage Puddle();
QImage Bones();
QImage PottedPlant();
QImage Tree();
QImage Bush();
QImage Rubble();

// decor_ornaments.cpp
QImage Pillar();
QImage Armour();
QImage Vase();
QImage Flag();
QImage Bust();
QImage Gravestone();
