// The few console facts the tool needs that differ between systems.
#ifndef KORVA_TOOLS_KORVA_CONSOLE_H_
#define KORVA_TOOLS_KORVA_CONSOLE_H_

namespace korva {
namespace tool {

// True when standard error is a terminal (progress is shown only there).
bool StderrIsTerminal();

// Makes standard output pass bytes unchanged. On Windows a text-mode
// stream turns every LF into CR LF; --raw output must keep the library's
// CR LF as it is, without a CR added in front.
void UseBinaryStdout();

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_CONSOLE_H_
