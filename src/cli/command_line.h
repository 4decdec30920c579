#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace ql::cli {

// One option a command takes: its long name (without "--"), an optional one-letter form, and
// whether a value follows it ("--space=12", "--space 12", "-s 12", "-s12").
struct TOptionSpec {
  const char* Name;
  char Short = 0;
  bool TakesValue = false;
};

// MaxFiles of a command that takes any number of files.
constexpr std::size_t kAnyFileCount = static_cast<std::size_t>(-1);

// What a command accepts, and the text its -h/--help shows.
struct TCommandSyntax {
  const char* Command;    // "render"
  const char* Arguments;  // "FILE OUT.png|OUT.svg [--group NAME] ..."
  const char* Help;       // the lines after the usage line, one option a line
  std::vector<TOptionSpec> Options;
  std::size_t MinFiles = 0;
  std::size_t MaxFiles = 0;
};

// A command's words read the GNU way: options anywhere, "--" ends them, a value may be joined
// by "=" or follow as the next word. Each command reads its words through this one parser, so
// every command takes options the same way.
class TCommandLine {
 public:
  // When the words ask for help (printed to standard output) or are wrong (a complaint and the
  // usage line on standard error), Done() is true and Exit() is the tool's exit code.
  TCommandLine(const TCommandSyntax& syntax, const std::vector<std::string>& args);

  bool Done() const { return Finished; }
  const char* Command() const { return Syntax.Command; }
  int Exit() const { return ExitCode; }

  bool Has(const std::string& name) const { return Values.contains(name); }
  // The value of the option's last occurrence, or fallback when it was not given.
  std::string Value(const std::string& name, const std::string& fallback = {}) const;
  // The values of every occurrence, in the order given: for an option that may repeat.
  const std::vector<std::string>& Every(const std::string& name) const;
  const std::vector<std::string>& Files() const { return Positional; }

  // Prints "qlplayer-cli COMMAND: complaint" and the usage line; returns the usage exit code.
  int Complain(const std::string& complaint) const;

 private:
  void Parse(const std::vector<std::string>& args);
  std::string UsageLine() const;

  const TCommandSyntax& Syntax;
  std::map<std::string, std::string> Values;
  std::map<std::string, std::vector<std::string>> Repeated;
  std::vector<std::string> Positional;
  bool Finished = false;
  int ExitCode = 0;
};

}  // namespace ql::cli
