// SPDX-License-Identifier: MIT
// korva: the command-line face of the Korva library.
//
// One program, one subcommand per word: `korva lookup K1ABC`. Each
// subcommand lives in its own command_*.cc and is listed in the table
// below; main only picks the entry and hands it the remaining words.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/loaded_library.h"
#include "tools/binding/library_binding.h"
#include "tools/korva/commands/tool_commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
  const char* summary;
};

const Command kCommands[] = {
    {"lookup", korva::tool::RunLookup, "look callsigns up and print their QSL routes"},
    {"find", korva::tool::RunFind, "show where the data directory is found"},
    {"check", korva::tool::RunCheck, "verify a data directory"},
    {"adif", korva::tool::RunAdif, "fill QSL_VIA in an ADIF log from the list"},
    {"pack", korva::tool::RunPack, "write the data files of a route list"},
    {"dump", korva::tool::RunDump, "print every index entry of a data directory"},
    {"unpack", korva::tool::RunUnpack, "write the route list of a data directory"},
    {"harvest", korva::tool::RunHarvest, "make a route list from ADIF logs and spots"},
    {"managed-by", korva::tool::RunManagedBy, "list the callsigns whose routes name a manager"},
    {"keygen", korva::tool::RunKeygen, "make a key pair for signing releases"},
    {"release", korva::tool::RunRelease, "make a signed release of a packed pair"},
    {"info", korva::tool::RunInfo, "show a list's issue, age, source and check"},
    {"update", korva::tool::RunUpdate, "install the publisher's newest signed issue"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: korva COMMAND [OPTIONS] [ARGS]\n"
               "\n"
               "Commands:\n");
  for (const Command& command : kCommands)
    std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
  std::fprintf(out,
               "\n"
               "  --version, -V  the tool's version and the library's file version\n"
               "\n"
               "'korva help COMMAND' or 'korva COMMAND --help' describes each command.\n"
               "Exit status: 0 found or done, 1 not found, 2 usage or data error.\n");
}

// "korva 2.0.0" and the library's file and file version. The tool answers
// from the core it links; the library is loaded here as a host loads it,
// and one that cannot be loaded is named with the reason and what needs
// it, the tool's version answered all the same.
int PrintVersion() {
  std::printf("korva %s\n", KORVA_TOOL_VERSION);
  std::string error, file, version;
  const korva::LibraryBinding* library = korva::BindLibrary(error);
  if (!library) {
    std::printf("library: %s; only lookup --exports, adif --exports and find need it\n",
                error.c_str());
    return korva::tool::kExitOk;
  }
  if (korva::LoadedLibraryVersion(reinterpret_cast<const void*>(library->KvFindMgr), file,
                                  version))
    std::printf("library: %s, file version %s\n", file.c_str(), version.c_str());
  else
    std::printf("library: %s, file version unknown\n", file.empty() ? "(loaded)" : file.c_str());
  return korva::tool::kExitOk;
}

const Command* CommandNamed(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

int UnknownCommand(const std::string& name) {
  std::fprintf(stderr, "korva: unknown command '%s'\nTry 'korva --help'.\n", name.c_str());
  return korva::tool::kExitUsage;
}

}  // namespace

int RunTool(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return korva::tool::kExitUsage;
  }
  std::string name = argv[1];
  if (name == "--version" || name == "-V") return PrintVersion();
  if (name == "help" && argc == 3) {
    const Command* command = CommandNamed(argv[2]);
    return command ? command->run({"--help"}) : UnknownCommand(argv[2]);
  }
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return korva::tool::kExitOk;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  if (const Command* command = CommandNamed(name)) return command->run(args);
  return UnknownCommand(name);
}

// The command's name for a message about standard output: "" for the
// tool's own texts (--version, --help, the usage).
std::string CommandNameOf(int argc, char** argv) {
  if (argc < 2) return "";
  const char* word = (std::strcmp(argv[1], "help") == 0 && argc == 3) ? argv[2] : argv[1];
  return CommandNamed(word) ? word : "";
}

// A log or list larger than the memory the process can have ends with a
// message and exit status 2, not an abort: the files given are never
// written before everything is read and looked up. A run whose writes to
// standard output failed never ends as a success.
int main(int argc, char** argv) {
  try {
    const int status = RunTool(argc, argv);
    return korva::tool::FinishStandardOutput(CommandNameOf(argc, argv), status);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "korva: out of memory (a file too large for this process?); "
                         "stopped\n");
    return korva::tool::kExitDataError;
  }
}
