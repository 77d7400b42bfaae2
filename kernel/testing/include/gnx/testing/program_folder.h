// The program folder of a test kernel, laid out as the program's own: the build's
// libraries and program side by side (symbolic links to build/<kind>/bin, so that the
// kernel loads the very modules the test binary already has loaded: a copy would be a
// second instance of the kernel in the process), the build folder's other files
// copied, and a system database "gnxkernel.gnx".
//
// A template folder is made once per build for each test binary that links
// kernel_testing (by the gnx_kernel_template program; see cmake/gnx.cmake): the system
// database made and the test library's classes registered. Each test case copies it
// into a temporary folder of its own (the links stay links), so its start opens an
// existing database, registers nothing new, and leaves nothing for the next test.
#pragma once

#include <string>
#include <vector>

namespace gnx::testing {

// Lays out folder as a program folder over the build's program folder bin: a link for
// every library and program, a folder "msg" of links to the build's voice prompts (a
// file written there stays in folder; one written through a link into a language's
// folder would change the build's), a copy of every other regular file and folder the
// build ships, and a link for each extra module (a library the tests build elsewhere).
// What a run leaves in bin is not taken: databases (".gnx", ".bkp", a start journal
// ".jnl" and its unfinished ".jnl.new"), "setting",
// "gpstraces", "Errors.txt", "Log", "platform.ini", the lock, sockets and other
// special files. False with the reason in error.
bool LayOutProgramFolder(const std::string& folder, const std::string& bin,
                         const std::vector<std::string>& extraModules, std::string& error);

// Copies the template folder into folder (existing, empty): links stay links.
bool CopyProgramFolder(const std::string& from, const std::string& folder, std::string& error);

// The template folder of the running test binary: templates/<binary name> beside it.
std::string TemplateFolder();

}  // namespace gnx::testing
