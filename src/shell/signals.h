// Ctrl+C in the terminal, the desktop's SIGTERM and a closed terminal's SIGHUP.
#pragma once

class QWidget;

// From now on SIGINT, SIGTERM and SIGHUP close the window as its close button would, so the
// destruction handler runs (the server hears the disconnect, socket and sound are closed).
// The handler only writes the signal's number to a pipe; a socket notifier on the event
// loop does the closing. A second signal of the same kind ends the program at once.
void CloseOnSignals(QWidget* window);
