// SPDX-License-Identifier: MIT
#include "tools/korva/support/command_line.h"

namespace korva {
namespace tool {
namespace {

// Sorts a subcommand's words into options and operands, guided by a table of specs. ParseArgs
// walks the words once, looks each option up by its long or short name and files the value under
// the long name, so a caller asks for one name whichever form was typed. The first bad option ends
// the walk, and what was parsed before it stays in `parsed`.
const OptionSpec* FindLong(const std::vector<OptionSpec>& options,
                           const std::string& name) {
  for (const OptionSpec& option : options)
    if (name == option.long_name) return &option;
  return nullptr;
}

const OptionSpec* FindShort(const std::vector<OptionSpec>& options, char name) {
  for (const OptionSpec& option : options)
    if (option.short_name != 0 && option.short_name == name) return &option;
  return nullptr;
}

}  // namespace

bool ParseArgs(const std::vector<std::string>& args,
               const std::vector<OptionSpec>& options, ParsedArgs& parsed,
               std::string& error) {
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    const OptionSpec* option = nullptr;
    std::string value;
    bool has_inline_value = false;
    if (arg.compare(0, 2, "--") == 0) {
      std::string name = arg.substr(2);
      size_t equals = name.find('=');
      // Split at the first "=", so a value may hold more of them: "--name=a=b" gives "a=b".
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
        has_inline_value = true;
      }
      option = FindLong(options, name);
      if (!option) {
        error = "unknown option '--" + name + "'";
        return false;
      }
      if (has_inline_value && !option->takes_value) {
        error = "option '--" + name + "' takes no value";
        return false;
      }
    } else {
      // Short options are neither bundled nor joined to a value: "-xy" is unknown even when "-x"
      // exists.
      if (arg.size() != 2) {
        error = "unknown option '" + arg + "'";
        return false;
      }
      option = FindShort(options, arg[1]);
      if (!option) {
        error = "unknown option '" + arg + "'";
        return false;
      }
    }
    if (option->takes_value && !has_inline_value) {
      if (i + 1 >= args.size()) {
        error = std::string("option '--") + option->long_name + "' needs a value";
        return false;
      }
      // The next word is the value whatever it looks like, even "--"; the step of `i` keeps it
      // from being parsed again.
      value = args[++i];
    }
    parsed.options[option->long_name] = value;
  }
  return true;
}

}  // namespace tool
}  // namespace korva
