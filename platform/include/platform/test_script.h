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
//                            input or paint waiting and no timer of at most 100 ms
//                            (a blink, a short delay, a window's deferred repaint) runs
//   command <id>             WM_COMMAND with that id (1..65535) to the active window,
//                            as a menu item of that id would send it
//   tap_menu <dx> <dy>       a stylus tap on the open pop-up menu (its first level), dx
//                            and dy pixels from its upper-left corner: a menu opens
//                            where its button and the room on the screen put it
//   wait_window <class>      the next line once a visible top-level window of that
//                            class shows (#32768 an open pop-up menu, #32770 a dialog;
//                            a dialog's page inside a tool's window is no such window)
//   wait_gone <class>        the next line once no visible top-level window of that
//                            class is left
//   wait_title <text>        the next line once the active window's text, the title
//                            the task bar shows, is the rest of the line (UTF-8)
//   wait_text <text>         the next line once a visible window's text is the rest of
//                            the line (a tab's caption, an edit's contents)
//   wait_event <name>        the next line once the program announced the moment name
//                            (platform/script_events.h) after the script's last tap,
//                            key, command or answer
//   texts <file>             the texts drawn since the last texts line (or the
//                            script's start) into a file, a line each: drawn, cut
//                            and overlapping dialog controls (platform/gdi/text_record.h);
//                            a script with a texts line records from its start
//   tap_text <text>          a stylus tap on the middle of the text (the rest of the
//                            line, UTF-8) where a window last drew it: a tab's or a
//                            button's caption, whatever the language moves it to
//   redraw                   every window on the screen painted anew, backgrounds
//                            erased: a shot after it (and wait_idle) is a fresh paint
//                            to hold against one of what the steps before left
// Every waiting line (wait_file, wait_idle and the ones above) gives up after a minute
// on the platform clock: the script stops there with a message on stderr, so a test
// whose awaited moment never comes fails instead of hanging.
// Empty lines and lines starting with '#' are skipped. A line that is not one of these
// stops the script there, with a message on stderr. Without the setting nothing runs.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One parsed line.
struct ScriptStep {
  enum Kind {
    kShot,
    kTap,
    kKey,
    kAnswer,
    kWait,
    kWaitFile,
    kWaitIdle,
    kCommand,
    kTapMenu,
    kWaitWindow,
    kWaitGone,
    kWaitTitle,
    kWaitText,
    kWaitEvent,
    kTexts,
    kTapText,
    kRedraw,
    kPlaces,
  } kind = kWait;
  // shot, wait_file, texts, places: the path; answer: the caption; wait_window, wait_gone: the
  // class; wait_title, wait_text, tap_text: the text; wait_event: the name (UTF-8)
  std::string text;
  int a = 0, b = 0;  // tap, tap_menu: x, y; key: vk; answer: button; wait: ms; command: id
  int line = 0;      // where it stands in the script, for the message of a wait given up
};

// Parses the lines; false (error says which line and why) at the first bad one, with
// the steps before it in steps.
bool ParseTestScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

// Reads the script the setting names and starts playing it on the calling thread (a
// timer of that thread), up to its first bad line; false when there is no setting or
// the file cannot be read (the reason on stderr).
bool StartTestScript();

}  // namespace platform
