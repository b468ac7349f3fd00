// SPDX-License-Identifier: MIT
// The few console facts the korva tool needs that differ between systems:
// a small service of the system seam. It touches only the process's own
// standard streams, nothing a test would stand in for, so it is linked-in
// functions of each backend (posix/, win32/) rather than an entry of a
// table.
#ifndef KORVA_PLATFORM_CONSOLE_H_
#define KORVA_PLATFORM_CONSOLE_H_

#include <cstddef>
#include <string>

namespace korva {

// True when standard error is a terminal (progress is shown only there).
bool StderrIsTerminal();

// True when standard input is a terminal, a pipe or a socket: what comes
// next may wait on what was answered (someone typing, or a program that
// sends a callsign and reads its answer before the next). False for a
// file or a device.
bool StdinMayWaitOnAnswers();

// True when standard output is a terminal (on Windows a console: NUL, a
// character device too, is none): someone reads the answers as they come.
bool StdoutIsTerminal();

// Makes standard output pass bytes unchanged. On Windows a text-mode
// stream turns every LF into CR LF; --raw output must keep the library's
// CR LF as it is, without a CR added in front.
void UseBinaryStdout();

// Makes standard input pass bytes unchanged. On Windows a text-mode
// stream drops the CR of every CR LF and ends at the first Ctrl+Z byte; a
// file read whole from it (a log, a list) must keep every byte, as when it
// is named.
void UseBinaryStdin();

// Reads what standard input holds now, up to `size` bytes, waiting only
// until some arrive (a terminal gives a line, a pipe what was written to
// it), in the stream's own mode (on Windows text: CR LF read as LF, the
// end at Ctrl+Z). The count read; 0 at the end, -1 when the read failed.
long ReadStandardInput(char* buffer, std::size_t size);

// Makes the process's allocator give every large block straight back to
// the system when it is let go (on glibc a fixed threshold for blocks of
// their own mapping, where by default it rises after the first large block
// is freed and later ones are carved from a heap that keeps their pages).
// For a long pack, whose stages hand large tables to each other: its peak
// memory is then what it holds at once. Windows' heap does so already.
void ReturnLargeBlocksToSystem();

// A path as this system writes it, for what the tool prints: natively the
// separator the library puts at the end of a directory, or in front of a
// file name it appends ("/home/op/korva\\", "/home/op/korva\\KORMAN.REC"),
// becomes "/"; on Windows the path is shown as it is.
std::string ShownPath(const std::string& path);

}  // namespace korva

#endif  // KORVA_PLATFORM_CONSOLE_H_
