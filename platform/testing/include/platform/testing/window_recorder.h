// A recording window class for the window manager's tests.
//
// Windows of class "Recorder" write one line per message of interest into Trace(),
// naming windows by the text they were created with: "A SIZE 100x50",
// "B SETFOCUS A", "A ACTIVATE 1 -". Behaviour(name) lets a test run code on a message
// first; it answers true when it handled the message.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/painting.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace wmtest {

std::vector<std::string>& Trace();
std::map<HWND, std::string>& Names();
std::string NameOf(HWND hwnd);

using Behaviour = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
std::map<std::string, Behaviour>& Behaviours();

constexpr HINSTANCE kModule = 77;
// Registers "Recorder" (and "RecorderDbl" with CS_DBLCLKS) once.
void RegisterRecorder();

HWND Make(const char16_t* name, DWORD style, int x, int y, int w, int h, HWND parent = 0,
          DWORD ex_style = 0, const char16_t* cls = u"Recorder", int id = 0);

// The trace since the last call, which clears it.
std::vector<std::string> TakeTrace();

// What WindowTest does around a test, for fixtures with another base: the driven
// clock, a fresh input state and trace; then no windows, messages or screen settings
// left behind.
void BeginWindowTest();
void EndWindowTest();

// Driven clock, a fresh input state and no windows left behind.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace wmtest
