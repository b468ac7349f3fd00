// The few console facts the tool needs that differ between systems.
#ifndef KORVA_TOOLS_KORVA_CONSOLE_H_
#define KORVA_TOOLS_KORVA_CONSOLE_H_

#include <string>

namespace korva {
namespace tool {

// True when standard error is a terminal (progress is shown only there).
bool StderrIsTerminal();

// Makes standard output pass bytes unchanged. On Windows a text-mode
// stream turns every LF into CR LF; --raw output must keep the library's
// CR LF as it is, without a CR added in front.
void UseBinaryStdout();

// A path as this system writes it, for what the tool prints: natively the
// separator the library puts at the end of a directory, or in front of a
// file name it appends ("/home/op/korva\\", "/home/op/korva\\KORMAN.REC"),
// becomes "/"; on Windows the path is shown as it is.
std::string ShownPath(const std::string& path);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_CONSOLE_H_
