// The output every writer of the tool goes through.

#include "platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/temp_file.h"
#include "temp_dir.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string* error = nullptr) {
  TOutputFile out;
  const bool ok = out.Open(path) && out.Write(text.data(), text.size()) && out.Commit();
  if (error) *error = out.Error();
  return ok;
}

TEST(OutputFile, ANewFileGetsTheUmasksModeAndNothingElseIsLeft) {
  test::TTempDir dir;
  const mode_t previous = ::umask(027);
  ASSERT_TRUE(WriteWhole(dir.File("new.mid"), "abc"));
  ::umask(previous);
  EXPECT_EQ(ReadAll(dir.File("new.mid")), "abc");
  EXPECT_EQ(fs::status(dir.File("new.mid")).permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"new.mid"});
}

// A replaced file keeps its permission bits whatever the umask, as writing into it would: a
// private file stays private. Only a new file follows the umask.
TEST(OutputFile, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  struct TCase {
    int Existing;  // the mode of the file replaced; -1 for none
    mode_t Umask;
    int Expected;
  };
  const TCase cases[] = {
      {0600, 022, 0600}, {0640, 077, 0640}, {0755, 022, 0755}, {0444, 022, 0444},
      {-1, 022, 0644},   {-1, 077, 0600},   {-1, 002, 0664},
  };
  for (const TCase& c : cases) {
    test::TTempDir dir;
    const std::string path = dir.File("out.wav");
    if (c.Existing >= 0) {
      std::ofstream(path) << "old";
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.Existing)), 0);
    }
    const mode_t previous = ::umask(c.Umask);
    const bool written = WriteWhole(path, "new");
    ::umask(previous);
    ASSERT_TRUE(written) << std::oct << c.Existing;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.Expected))
        << std::oct << "existing " << c.Existing << " umask " << c.Umask;
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(ReadAll(path), "new");
  }
}

// The link stays a link and what it leads to gets the new content, also when the link is
// relative and leads into another folder, or leads to a name that does not exist yet.
TEST(OutputFile, ASymbolicLinkIsFollowedAndKept) {
  test::TTempDir dir;
  fs::create_directory(dir.path() / "real");
  std::ofstream(dir.File("real/target.mid")) << "old contents, longer than the new";
  fs::create_symlink("real/target.mid", dir.path() / "link.mid");
  fs::create_symlink("link.mid", dir.path() / "chain.mid");
  fs::create_symlink("real/later.mid", dir.path() / "dangling.mid");

  ASSERT_TRUE(WriteWhole(dir.File("chain.mid"), "new"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.mid"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "chain.mid"));
  EXPECT_EQ(ReadAll(dir.File("real/target.mid")), "new");
  EXPECT_EQ(Names(dir.path() / "real"), std::vector<std::string>{"target.mid"});

  ASSERT_TRUE(WriteWhole(dir.File("dangling.mid"), "made"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.mid"));
  EXPECT_EQ(ReadAll(dir.File("real/later.mid")), "made");

  fs::create_symlink("loop.mid", dir.path() / "loop.mid");
  std::string error;
  EXPECT_FALSE(WriteWhole(dir.File("loop.mid"), "x", &error));
  EXPECT_EQ(error, std::strerror(ELOOP));
}

// A FIFO is the reader's: the bytes go through it, and it is still a FIFO afterwards.
TEST(OutputFile, AFifoIsWrittenThroughNotReplaced) {
  test::TTempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(WriteWhole(fifo, "through"));
  char buffer[16] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "through");
  ::close(reader);
  struct stat info {};
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pipe"});
}

// Each failure gives the system's reason, and an existing file is left as it was.
TEST(OutputFile, FailuresGiveTheSystemsReasonAndChangeNothing) {
  test::TTempDir dir;
  std::ofstream(dir.File("kept.mid")) << "kept";
  fs::create_directory(dir.path() / "folder");
  struct TCase {
    std::string Path;
    int Error;
  };
  const TCase cases[] = {
      {dir.File("folder"), EISDIR},
      {dir.File("no/such/out.mid"), ENOENT},
      {"/dev/full", ENOSPC},
      {"", ENOENT},
  };
  for (const TCase& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteWhole(c.Path, "data", &error)) << c.Path;
    EXPECT_EQ(error, std::strerror(c.Error)) << c.Path;
  }
  {
    // Abandoned before Commit: the old file stays whole and the new one goes.
    TOutputFile out;
    ASSERT_TRUE(out.Open(dir.File("kept.mid")));
    ASSERT_TRUE(out.Write("partial", 7));
  }
  EXPECT_EQ(ReadAll(dir.File("kept.mid")), "kept");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "kept.mid"}));
}

TEST(OutputFile, SameFileSeesThroughLinks) {
  test::TTempDir dir;
  const std::string song = dir.File("song.qlc");
  std::ofstream(song) << "song";
  std::ofstream(dir.File("other.qlc")) << "other";
  fs::create_hard_link(song, dir.path() / "hard.qlc");
  fs::create_symlink("song.qlc", dir.path() / "soft.qlc");
  fs::create_directory(dir.path() / "sub");
  struct TCase {
    std::string Other;
    bool Same;
  };
  const TCase cases[] = {
      {song, true},
      {dir.File("sub/../song.qlc"), true},
      {dir.File("hard.qlc"), true},
      {dir.File("soft.qlc"), true},
      {dir.File("other.qlc"), false},
      {dir.File("missing.qlc"), false},
      {"-", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(SameFile(song, c.Other), c.Same) << c.Other;
}

// A signal that ends the program mid-write takes the half-made files with it: an output's
// temporary file and a private copy alike. The child is killed as the signal would kill
// it, so a parent sees how it ended.
TEST(OutputFile, ASignalRemovesWhatWasBeingMade) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
    test::TTempDir dir;
    std::ofstream(dir.File("kept.wav")) << "kept";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TOutputFile out;
      TTempFile copy;
      const bool ready = out.Open(dir.File("kept.wav")) && out.Write("partial", 7) && copy.ok();
      if (ready) ::raise(signal);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(ReadAll(dir.File("kept.wav")), "kept");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"kept.wav"}) << signal;
  }
}

}  // namespace
}  // namespace ql
