// The Qt side of the keyboard and cursor layer: an application-wide event filter that turns
// key and mouse-button events into Windows virtual keys, the main window's activation, the
// cursor backend and the error box.
#pragma once

#include <Qt>

class QWidget;

// Installs the event filter on the application, the cursor backend and the message-box
// error box, all bound to mainWindow. RemovePlatformEvents undoes all three.
void InstallPlatformEvents(QWidget* mainWindow);
void RemovePlatformEvents();

// The virtual key of a Qt key (0 for keys the game has no code for). Keypad keys carry
// Qt::KeypadModifier.
int VirtualKeyOfQtKey(int key, Qt::KeyboardModifiers modifiers);
// The virtual key of a key event: on X (xKeyCode the event's X key code, 0 elsewhere) the
// digit row and the numeric pad by their place whatever the layout, letters and the other
// keys as the layout names them, and the US letter of the place where the layout has none.
int VirtualKeyOfKey(int key, Qt::KeyboardModifiers modifiers, unsigned xKeyCode);
int VirtualKeyOfMouseButton(Qt::MouseButton button);
