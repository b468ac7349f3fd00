// SPDX-License-Identifier: MIT
// GNU-style option parsing for the tool's subcommands.
//
// "--name", "--name=value", "--name value", "-x", "-x value"; "--" ends the
// options; "-" alone is an operand (standard input). Options and operands
// may be mixed.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_COMMAND_LINE_H_
#define KORVA_TOOLS_KORVA_SUPPORT_COMMAND_LINE_H_

#include <map>
#include <string>
#include <vector>

namespace korva {
namespace tool {

struct OptionSpec {
  const char* long_name;  // without the leading "--"
  char short_name;        // 0 when there is none
  bool takes_value;
};

struct ParsedArgs {
  // Options seen, by long name; flags map to "". A repeated option keeps
  // its last value.
  std::map<std::string, std::string> options;
  std::vector<std::string> operands;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::string Value(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
};

// Parses args (the words after the subcommand name). On a bad option
// returns false with `error` saying which and why.
bool ParseArgs(const std::vector<std::string>& args,
               const std::vector<OptionSpec>& specs, ParsedArgs& parsed,
               std::string& error);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_COMMAND_LINE_H_
