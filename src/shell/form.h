// The main window's handlers and the start-up, tick and shutdown sequences. The window
// (TForm1, form_widgets.h) is created once; these routines act on it.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

class TForm1;
extern TForm1* Form1;  // the window while it exists

using TCharSet = std::bitset<256>;
TCharSet CharSetOf(const std::string& chars);
extern const TCharSet AddressChars;  // '.', '0'..'9', ':'

void FormCreate();
void InitSubsystems();
void Timer1Timer();
void UpdateFpsMeter();
void FormDestroy();
void SpeedButton1Click();

void FormResize();
void LayoutOverlay();
void UpdateOverlayVisibility();
void Edit1Change();
std::string FilterChars(const std::string& text, uint8_t maxLength, const TCharSet& set);
void ParseServerAddress();

// The program's one optional argument, HOST:PORT or vorlen://HOST:PORT (the link of a server
// list): the address without the "vorlen://" (any case), else the argument unchanged.
std::string AddressOfArgument(const std::string& argument);
// Start-up with an argument: the first of argv[1..argc-1] (what Qt left of the command
// line) replaces the address field's text as if pasted there, so the field's length and
// filter apply; the address is taken only when the user presses Connect. Without one,
// nothing changes.
void TakeAddressArgument(int argc, char** argv);

// The port cut-off rule of the address field: the number that text starts with, modulo
// 65536 (reading stops at a non-digit or before a digit that follows a value above
// 214748364).
uint16_t PortOfText(const std::string& text);
