// The test script: the setting "test_script" (GNX_TEST_SCRIPT) names a file of lines
// that the UI thread plays, one at a time, while the program runs:
//   shot <png>               the screen into a PNG file
//   tap <x> <y>              a stylus tap at screen pixels; two tap lines in a row at
//                            one point are a double tap, played in the same tick
//   key <vk>                 a key pressed and released (decimal or 0x hex)
//   answer <caption> <button> the next message box with that caption gets the button
//                            (OK, Cancel, Yes, No or its number)
//   wait <ms>                the next line no sooner than ms later
//   wait_file <path>         the next line once that file exists (an outside feeder
//                            creates it when it has fed what the script waits for)
//   wait_idle                the next line once the UI thread has no posted message,
//                            input or paint waiting and no window-less timer of at
//                            most 100 ms (a blink, a short delay) runs
//   command <id>             WM_COMMAND with that id (1..65535) to the active window,
//                            as a menu item of that id would send it
//   tap_menu <dx> <dy>       a stylus tap on the open pop-up menu (its first level), dx
//                            and dy pixels from its upper-left corner: a menu opens
//                            where its button and the room on the screen put it
//   texts <file>             the texts drawn since the last texts line (or the
//                            script's start) into a file, a line each: drawn, cut
//                            and overlapping dialog controls (platform/gdi/text_record.h);
//                            a script with a texts line records from its start
//   tap_text <text>          a stylus tap on the middle of the text (the rest of the
//                            line, UTF-8) where a window last drew it: a tab's or a
//                            button's caption, whatever the language moves it to
// Empty lines and lines starting with '#' are skipped. A line that is not one of these
// stops the script there, with a message on stderr. Without the setting nothing runs.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One parsed line.
struct ScriptStep {
  enum Kind { kShot, kTap, kKey, kAnswer, kWait, kWaitFile, kWaitIdle, kCommand, kTapMenu, kTexts, kTapText } kind = kWait;
  std::string text;  // shot, wait_file, texts: the path; tap_text: the text; answer: the caption (UTF-8)
  int a = 0, b = 0;  // tap, tap_menu: x, y; key: vk; answer: button; wait: ms; command: id
};

// Parses the lines; false (error says which line and why) at the first bad one, with
// the steps before it in steps.
bool ParseTestScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

// Reads the script the setting names and starts playing it on the calling thread (a
// timer of that thread), up to its first bad line; false when there is no setting or
// the file cannot be read (the reason on stderr).
bool StartTestScript();

}  // namespace platform
