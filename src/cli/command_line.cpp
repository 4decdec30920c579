/*
 * Parses the words after a subcommand with getopt_long, guided by its TCommandSyntax. The
 * constructor runs Parse, which fills Values, Repeated and Positional, or sets Finished and
 * ExitCode when help was printed or the usage was wrong. After such an early end the collected
 * options may be incomplete, so Finished has to be tested first. getopt_long keeps its state in
 * process-wide variables, so two parses must not run at once.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <cstdio>

#include "cli/commands.h"

namespace ql::cli {

namespace {

constexpr int kHelp = 'h';
// Long-only options are told apart by their index, past every byte a short form can have.
constexpr int kLongOnly = 0x100;

}  // namespace

TCommandLine::TCommandLine(const TCommandSyntax& syntax, const std::vector<std::string>& args)
    : Syntax(syntax) {
  Parse(args);
}

std::string TCommandLine::Value(const std::string& name, const std::string& fallback) const {
  const auto found = Values.find(name);
  return found == Values.end() ? fallback : found->second;
}

const std::vector<std::string>& TCommandLine::Every(const std::string& name) const {
  // Static, so the reference returned for an absent option stays valid.
  static const std::vector<std::string> kNone;
  const auto found = Repeated.find(name);
  return found == Repeated.end() ? kNone : found->second;
}

std::string TCommandLine::UsageLine() const {
  std::string line = std::string("usage: qlplayer-cli ") + Syntax.Command;
  if (*Syntax.Arguments != '\0') line += std::string(" ") + Syntax.Arguments;
  return line;
}

// Returns the usage exit code, so a caller can report and finish in one expression; an empty
// complaint prints the usage line alone.
int TCommandLine::Complain(const std::string& complaint) const {
  if (!complaint.empty())
    std::fprintf(stderr, "qlplayer-cli %s: %s\n", Syntax.Command, complaint.c_str());
  std::fprintf(stderr, "%s\n", UsageLine().c_str());
  return kExitUsage;
}

void TCommandLine::Parse(const std::vector<std::string>& args) {
  // getopt_long wants a writable argv and permutes it; it reads a copy.
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back(std::string("qlplayer-cli ") + Syntax.Command);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into words, which must not grow or change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // A leading ':' reports a missing value apart from an unknown option; errors are ours to word.
  std::string shorts = ":h";
  std::vector<option> longs;
  for (std::size_t i = 0; i < Syntax.Options.size(); ++i) {
    const TOptionSpec& spec = Syntax.Options[i];
    // A long-only option at index 3 gets 0x103. nameOf applies the same rule backwards, so the two
    // must change together.
    const int id = spec.Short != 0 ? spec.Short : kLongOnly + static_cast<int>(i);
    longs.push_back({spec.Name, spec.TakesValue ? required_argument : no_argument, nullptr, id});
    if (spec.Short != 0) {
      shorts.push_back(spec.Short);
      if (spec.TakesValue) shorts.push_back(':');
    }
  }
  longs.push_back({"help", no_argument, nullptr, kHelp});
  longs.push_back({nullptr, 0, nullptr, 0});

  const auto finish = [this](int code) {
    Finished = true;
    ExitCode = code;
  };
  const auto nameOf = [this](int id) -> const TOptionSpec* {
    for (std::size_t i = 0; i < Syntax.Options.size(); ++i) {
      const TOptionSpec& spec = Syntax.Options[i];
      if (id == (spec.Short != 0 ? spec.Short : kLongOnly + static_cast<int>(i))) return &spec;
    }
    return nullptr;
  };

  const int argc = static_cast<int>(words.size());
  opterr = 0;
  optind = 0;  // a full restart: the parser keeps state between calls
  for (;;) {
    const int id = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
    if (id == -1) break;
    // optind is already past a word that has been read to its end. Inside a cluster of short
    // options it is not, which is why short ones are reported from optopt instead.
    const std::string word = argv[optind - 1] != nullptr ? argv[optind - 1] : "";
    if (id == kHelp) {
      std::printf("%s\n%s", UsageLine().c_str(), Syntax.Help);
      return finish(kExitOk);
    }
    if (id == ':') {
      const TOptionSpec* spec = nameOf(optopt);
      const std::string name = spec != nullptr ? std::string("--") + spec->Name : word;
      return finish(Complain("option '" + name + "' needs a value"));
    }
    if (id == '?') {
      // '?' covers both an unknown long option and a value given to one that takes none; only in
      // the second case does optopt hold the id of a known option.
      const bool isLong = word.starts_with("--");
      if (isLong && nameOf(optopt) != nullptr)
        return finish(
            Complain("option '--" + std::string(nameOf(optopt)->Name) + "' takes no value"));
      const std::string shown = isLong ? word : std::string("-") + static_cast<char>(optopt);
      return finish(Complain("unknown option '" + shown + "'"));
    }
    const TOptionSpec* spec = nameOf(id);
    if (spec != nullptr) {
      // For an option given as a and then b, Values keeps b while Repeated keeps both in order.
      Values[spec->Name] = spec->TakesValue && optarg != nullptr ? optarg : "";
      Repeated[spec->Name].push_back(Values[spec->Name]);
    }
  }
  // By now the words that are no options stand together from optind on; argc leaves out the
  // closing null pointer.
  Positional.assign(argv.begin() + optind, argv.begin() + argc);
  if (Positional.size() < Syntax.MinFiles || Positional.size() > Syntax.MaxFiles)
    return finish(Complain(""));
}

}  // namespace ql::cli
