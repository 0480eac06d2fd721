// A fresh program for each test of the window: a scratch working folder, the shared state
// at its start values, the key table cleared, and the main window made (its start-up is
// left to the test). Error boxes are collected instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/udp.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "shell/form_widgets.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/scratch.h"

// Set by a test to make the next socket() calls fail (socket_seam.cpp).
extern bool FailSocket;

class TShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClientStateForTests();
    ResetKeysForTests();
    SetDefaultOptions();
    // Port 0 lets the system choose, so tests that only need a socket never collide.
    LocalPort = 0;
    FailSocket = false;
    MakeForm();
  }

  void TearDown() override {
    form.reset();
    SetErrorBox(nullptr);
    SetTickSource(nullptr);
    FailSocket = false;
  }

  void MakeForm() {
    form.reset();
    form = std::make_unique<TForm1>();
    SetErrorBox([this](const std::string& reason) { Boxes.push_back(reason); });
  }

  std::vector<std::string> ListItems() {
    std::vector<std::string> items;
    for (int i = 0; i < form->ListCount(); ++i) items.push_back(form->ListItem(i));
    return items;
  }

  ScratchDir dir;
  std::unique_ptr<TForm1> form;
  std::vector<std::string> Boxes;
};
