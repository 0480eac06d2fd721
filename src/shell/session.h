// How the program meets the desktop session it is started in.
#pragma once

// True when Qt should be sent to XWayland: a Wayland session (WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE "wayland") where the user chose no platform himself (QT_QPA_PLATFORM
// or a -platform argument). Mouse-look moves the cursor, which Wayland forbids a client.
bool WaylandNeedsXcb(int argc, char** argv);
