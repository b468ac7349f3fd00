// SPDX-License-Identifier: MIT
// This process's id, for names of temporary files and directories that a
// later run can tell apart from those of a run still going (file_system.h:
// TemporaryPrefix, ProcessOfTemporary). A small service of the system seam,
// a linked-in function of each backend (posix/, win32/).
#ifndef KORVA_PLATFORM_OWN_PROCESS_H_
#define KORVA_PLATFORM_OWN_PROCESS_H_

namespace korva {

unsigned long OwnProcessId();

}  // namespace korva

#endif  // KORVA_PLATFORM_OWN_PROCESS_H_
