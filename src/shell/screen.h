// How the window meets the screen: the whole scale factor it is drawn with, and its place.
#pragma once

class TForm1;

// The scale factor for the 800 x 600 layout on an available area of availWidth x
// availHeight device pixels: wanted (the user's QT_SCALE_FACTOR, or the platform's factor)
// rounded down to a whole number, then lowered until the window and a frame around it fit;
// never below 1.
int ChooseScaleFactor(double wanted, int availWidth, int availHeight);

// Run before the QApplication is made: asks the platform for its own factor and the primary
// screen's available area, and tells Qt to draw with ChooseScaleFactor's whole factor (an
// explicit QT_SCALE_FACTOR of the user takes the platform's place). argc and argv are only
// read.
void SetUpScaleFactor(int argc, char** argv);

// ScreenCenterX, ScreenCenterY := half the primary screen's size; the window's outer frame
// is centred on that point and kept inside the available area.
void CentreOnScreen(TForm1* form);
// Once shown, the window manager adds its frame some time later: centres the window again by
// its outer frame as soon as that is known.
void CentreAgainWhenFramed(TForm1* form);
