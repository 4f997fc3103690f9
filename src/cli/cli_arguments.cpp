/*
 * Turns a sub-command's raw arguments into positionals, options and a help flag, and gives the
 * commands shared ways to print help or report misuse. One left-to-right pass checks each argument
 * against the caller's option table and stops at the first mistake, returned as text for the
 * caller to pass to usage_error. Finding help only sets a flag, so the caller must test it before
 * it checks the positionals.
 */
#include "cli_arguments.hpp"

#include <charconv>
#include <cstdio>

namespace morwick::cli {

std::variant<ParsedArguments, std::string> parse_arguments(const std::vector<std::string>& arguments,
                                                           std::span<const OptionSpec> options) {
  ParsedArguments parsed;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!options_ended && argument == "/?") {  // not an option, yet help
      parsed.help = true;
      continue;
    }
    // A lone "-" is too short to be an option and counts as a positional, as does everything after
    // "--".
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      parsed.positionals.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (is_help_argument(argument)) {
      parsed.help = true;
      continue;
    }
    // Only the first equals sign splits: "--results=a=b" gives the name "--results" and the value
    // "a=b". Without one, find yields npos and substr keeps the whole argument.
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionSpec* known = nullptr;
    for (const OptionSpec& option : options) {
      if (option.name == name) known = &option;
    }
    if (known == nullptr) return "неизвестный параметр " + name;
    if (!known->takes_value) {
      if (equals != std::string::npos) return "параметр " + name + " не принимает значения";
      parsed.options[name] = "";
    } else if (equals != std::string::npos) {
      parsed.options[name] = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, even "--" or another option, and the
      // increment keeps the loop from reading it again.
      parsed.options[name] = arguments[++i];
    } else {
      return "параметру " + name + " нужно значение";
    }
  }
  return parsed;
}

bool is_help_argument(std::string_view argument) {
  return argument == "-h" || argument == "--help" || argument == "/?";
}

std::optional<unsigned> parse_count(std::string_view text, unsigned min, unsigned max) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so "12x" is refused because end falls short; a sign,
  // a leading space or an overflow is refused too.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

int print_help(std::string_view usage) {
  std::fwrite(usage.data(), 1, usage.size(), stdout);
  return 0;
}

int usage_error(std::string_view command, std::string_view message, std::string_view usage) {
  std::fprintf(stderr, "morwick-cli %.*s: %.*s\n\n", static_cast<int>(command.size()), command.data(),
               static_cast<int>(message.size()), message.data());
  std::fwrite(usage.data(), 1, usage.size(), stderr);
  return 2;
}

}  // namespace morwick::cli
