// Argument parsing shared by the sub-commands: positional values, "--name", "--name VALUE"
// or "--name=VALUE" options, "--" ending the options, and "-h" / "--help".
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morwick::cli {

struct OptionSpec {
  std::string_view name;  // with its dashes: "--json"
  bool takes_value = false;
};

struct ParsedArguments {
  std::vector<std::string> positionals;
  std::map<std::string, std::string, std::less<>> options;  // a flag maps to ""; the last repeat wins
  bool help = false;

  bool has(std::string_view option) const { return options.find(option) != options.end(); }
};

// "-h", "--help", or "/?" as Windows programs take it.
bool is_help_argument(std::string_view argument);

// The parsed arguments, or the text of what is wrong with them. A help argument sets help.
std::variant<ParsedArguments, std::string> parse_arguments(const std::vector<std::string>& arguments,
                                                           std::span<const OptionSpec> options);

// A whole decimal number from min to max, or nothing.
std::optional<unsigned> parse_count(std::string_view text, unsigned min, unsigned max);

// Writes the usage text to standard output; returns exit code 0.
int print_help(std::string_view usage);

// Writes "morwick-cli {command}: {message}" and the usage text to standard error;
// returns exit code 2.
int usage_error(std::string_view command, std::string_view message, std::string_view usage);

}  // namespace morwick::cli
