// Input and output errors of files, and the default error box that shows them.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

// An input or output error on a file: it ends the operation that caused it. The window's
// boundary (event handlers and the tick) catches it and shows the error box.
struct EInOutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Shows the error box with the reason. The window installs a message box; tests may install
// their own (an empty function restores the default, which writes to standard error).
void ShowErrorBox(const std::string& reason);
void SetErrorBox(std::function<void(const std::string&)> box);

// Runs f and shows any EInOutError (or other std::exception) in the error box instead of
// letting it escape; the program goes on with the next event.
void RunGuarded(const std::function<void()>& f);
