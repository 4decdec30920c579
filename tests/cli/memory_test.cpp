#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>

#include <string>
#include <vector>

#include "smf_writer.h"
#include "song_writer.h"
#include "temp_dir.h"
#include "tool_run.h"

#if defined(__SANITIZE_ADDRESS__)
#define QL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL_UNDER_ASAN 1
#endif
#endif

#ifdef QL_UNDER_ASAN
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif

namespace ql {
namespace {

using test::TRun;

TRun RunTool(const test::TTempDir& dir, const std::string& args) {
  return test::RunShell(std::string(QLPLAYER_CLI) + " " + args, dir.File("stderr.txt"));
}

// The tool run with its address space limited to that many kilobytes, as `ulimit -v` does.
TRun RunToolWithin(const test::TTempDir& dir, long kilobytes, const std::string& args) {
  return test::RunShell("ulimit -v " + std::to_string(kilobytes) + "; " + QLPLAYER_CLI + " " + args,
                        dir.File("stderr.txt"));
}

// The most memory any process this test has waited for held at once, in kilobytes.
long PeakChildKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

// 65,535 tracks of one note each: a file under a megabyte.
test::SmfBytes ManyOneNoteTracks() {
  std::vector<test::SmfBytes> tracks;
  for (int i = 0; i < 65535; ++i) {
    test::TSmfTrackWriter t;
    t.NoteOn(0, i % 16, 60, 64).NoteOff(96, i % 16, 60);
    tracks.push_back(t.bytes());
  }
  return test::WriteSmf(1, 96, tracks);
}

// 255 tracks of one note held for 20,000 bars: a few kilobytes that become 254 staffs of
// thousands of tied notes each.
test::SmfBytes LongHeldNotes() {
  std::vector<test::SmfBytes> tracks;
  for (int i = 0; i < 255; ++i) {
    test::TSmfTrackWriter t;
    t.NoteOn(0, i % 16, 60, 64).NoteOff(96 * 4 * 20000, i % 16, 60);
    tracks.push_back(t.bytes());
  }
  return test::WriteSmf(1, 96, tracks);
}

// A track costs what it holds: tens of thousands of small tracks take tens of megabytes,
// not a block of events and a text buffer each.
TEST(ToolMemory, ManySmallTracksTakeLittleMemory) {
  test::TTempDir dir;
  const std::string path = dir.File("many.mid");
  test::WriteFile(path, ManyOneNoteTracks());
  for (const std::string& command :
       {"info " + path + " --json >/dev/null", "events " + path + " >/dev/null",
        "export-midi " + path + " " + dir.File("out.mid")}) {
    SCOPED_TRACE(command);
    const TRun run = RunTool(dir, command);
    EXPECT_EQ(run.Exit, 0) << run.Err;
  }
  // The sanitizer's own bookkeeping counts too, its shadow and its quarantine of freed
  // blocks; the tracks used to take 1.2 GB either way.
  EXPECT_LT(PeakChildKilobytes(), (kUnderAsan ? 500 : 200) * 1024);
}

// Memory that runs out ends the command with a message and exit 1, whatever it was doing,
// and leaves no partial output behind.
TEST(ToolMemory, RunningOutOfMemoryIsAnErrorNotACrash) {
  if (kUnderAsan) GTEST_SKIP() << "the sanitizer reserves more address space than any limit";
  test::TTempDir dir;
  const std::string small = dir.File("small.mid");
  test::TSmfTrackWriter one;
  one.NoteOn(0, 0, 60, 64).NoteOff(96, 0, 60);
  test::WriteFile(small, test::WriteSmf(1, 96, {one.bytes()}));
  const std::string big = dir.File("big.mid");
  test::WriteFile(big, LongHeldNotes());
  constexpr long kLimit = 150 * 1024;
  for (const char* name : {"info", "render"}) {
    const std::string command = name;
    SCOPED_TRACE(command);
    const std::string out = command == "render" ? " " + dir.File("out.png") : "";
    const TRun fits = RunToolWithin(dir, kLimit, command + " " + small + out + " >/dev/null");
    ASSERT_EQ(fits.Exit, 0) << "the limit leaves no room for the tool itself: " << fits.Err;
    std::filesystem::remove(dir.File("out.png"));
    const TRun run = RunToolWithin(dir, kLimit, command + " " + big + out);
    EXPECT_EQ(run.Exit, 1) << run.Err;
    EXPECT_EQ(run.Err, "qlplayer-cli: " + big + ": Out of memory. The file could not be opened.\n");
    EXPECT_TRUE(run.Out.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
  }
}

}  // namespace
}  // namespace ql
