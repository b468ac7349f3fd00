/*
 * Sorts a command's arguments into options and operands by the table of options that command
 * passes in. Each argument is classed from left to right, and the first one that does not fit ends
 * the parse with an error text. Whether options go together is left to the commands.
 */
#include "tools/korva/command_line.h"

namespace korva {
namespace tool {
namespace {

const OptionSpec* FindLong(const std::vector<OptionSpec>& specs,
                           const std::string& name) {
  for (const OptionSpec& spec : specs)
    if (name == spec.long_name) return &spec;
  return nullptr;
}

const OptionSpec* FindShort(const std::vector<OptionSpec>& specs, char name) {
  for (const OptionSpec& spec : specs)
    if (spec.short_name != 0 && spec.short_name == name) return &spec;
  return nullptr;
}

}  // namespace

bool ParseArgs(const std::vector<std::string>& args,
               const std::vector<OptionSpec>& specs, ParsedArgs& parsed,
               std::string& error) {
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is an operand, which commands take as standard input.
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::string value;
    bool has_inline_value = false;
    if (arg.compare(0, 2, "--") == 0) {
      std::string name = arg.substr(2);
      // Only the first "=" splits: "--dir=a=b" gives the value "a=b", and "--dir=" an empty one.
      size_t equals = name.find('=');
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
        has_inline_value = true;
      }
      spec = FindLong(specs, name);
      if (!spec) {
        error = "unknown option '--" + name + "'";
        return false;
      }
      if (has_inline_value && !spec->takes_value) {
        error = "option '--" + name + "' takes no value";
        return false;
      }
    } else {
      // Short options are not bundled and take no attached value, so "-oOUT" is unknown.
      if (arg.size() != 2) {
        error = "unknown option '" + arg + "'";
        return false;
      }
      spec = FindShort(specs, arg[1]);
      if (!spec) {
        error = "unknown option '" + arg + "'";
        return false;
      }
    }
    if (spec->takes_value && !has_inline_value) {
      if (i + 1 >= args.size()) {
        error = std::string("option '--") + spec->long_name + "' needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, a leading "-" included.
      value = args[++i];
    }
    // Stored by long name, so "-o a --output b" leaves "b".
    parsed.options[spec->long_name] = value;
  }
  return true;
}

}  // namespace tool
}  // namespace korva
