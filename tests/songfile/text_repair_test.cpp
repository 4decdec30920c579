/*
 * Checks that damage from a text-mode transfer, which puts a carriage return before each line
 * feed, is recognised and undone. The tests write bytes to a source file in a temporary directory,
 * ask LooksTextTransferred for a verdict, let RepairTextTransfer write a second file and compare
 * that file byte for byte. One test also loads a repaired song through LoadSong. Source and target
 * keep the same two paths throughout a test, so later cases overwrite earlier ones.
 */
#include "songfile/text_repair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "song_writer.h"
#include "songfile/song_reader.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TextRepair : public ::testing::Test {
 protected:
  std::string Source(const Bytes& bytes) {
    const std::string path = Dir.File("damaged.qlc");
    test::WriteFile(path, bytes);
    return path;
  }
  std::string Target() const { return Dir.File("repaired.qlc"); }

  test::TTempDir Dir;
};

struct TRepairCase {
  const char* Name;
  Bytes Damaged;
  bool Transferred;
  Bytes Repaired;  // when Transferred
};

TEST_F(TextRepair, DetectsAndUndoesTheTransfer) {
  // A single line feed without a carriage return before it rules out a transfer, even after good
  // pairs. A file with no line feed at all, the empty one included, passes and is copied
  // unchanged. Only the carriage return directly before a line feed goes: 0D 0D 0A becomes 0D 0A.
  const TRepairCase cases[] = {
      {"pairs", {0x41, 0x0D, 0x0A, 0x42, 0x0D, 0x0A}, true, {0x41, 0x0A, 0x42, 0x0A}},
      {"bare line feed", {0x41, 0x0A}, false, {}},
      {"bare line feed after good pairs", {0x0D, 0x0A, 0x41, 0x0A}, false, {}},
      {"carriage return run", {0x0D, 0x0D, 0x0A}, true, {0x0D, 0x0A}},
      {"carriage return not before a line feed",
       {0x41, 0x0D, 0x42, 0x0D, 0x0A},
       true,
       {0x41, 0x0D, 0x42, 0x0A}},
      {"trailing carriage return", {0x41, 0x0D, 0x0A, 0x0D}, true, {0x41, 0x0A, 0x0D}},
      {"no line feed", {0x00, 0x0D, 0xFF, 0x0D, 0x0D}, true, {0x00, 0x0D, 0xFF, 0x0D, 0x0D}},
      {"empty", {}, true, {}},
  };
  for (const TRepairCase& c : cases) {
    const std::string source = Source(c.Damaged);
    EXPECT_EQ(LooksTextTransferred(source.c_str()), c.Transferred) << c.Name;
    EXPECT_EQ(RepairTextTransfer(source.c_str(), Target().c_str()), c.Transferred) << c.Name;
    // The target path is shared, so after a refusal its content says nothing about this case.
    if (c.Transferred) {
      EXPECT_EQ(ReadFileBytes(Target()), c.Repaired) << c.Name;
    }
    EXPECT_EQ(ReadFileBytes(source), c.Damaged) << c.Name << ": the source must stay as it was";
  }
}

TEST_F(TextRepair, RepairsAcrossCopyBlocks) {
  // Pairs that straddle any block a reader or writer would use, and a large file.
  Bytes plain;
  // The data has carriage returns of its own: i = 2573 has the low byte 13, and 2574 is 11 * 234,
  // so a line feed follows. That pair must survive the repair as 0D 0A.
  for (int i = 0; i < 200000; ++i) plain.push_back(static_cast<uint8_t>(i % 11 == 0 ? 10 : i));
  const Bytes damaged = test::TextTransferred(plain);
  ASSERT_GT(damaged.size(), plain.size());
  const std::string source = Source(damaged);
  EXPECT_TRUE(LooksTextTransferred(source.c_str()));
  ASSERT_TRUE(RepairTextTransfer(source.c_str(), Target().c_str()));
  EXPECT_EQ(ReadFileBytes(Target()), plain);
}

TEST_F(TextRepair, RepairedSongLoads) {
  test::TSongSpec song;
  song.Title = "Line\nfeeds";
  song.Staffs = {test::TStaffSpec{}};
  song.Staffs[0].Volume = 10;  // an int16 holding a line feed byte
  const std::string source = Source(test::TextTransferred(test::WriteSong(song)));

  TLoadInfo info;
  LoadSong(source.c_str(), info);
  // Inserted bytes shift all that follows them, so either verdict from the loader will do.
  EXPECT_TRUE(info.Status == kLoadNotSongFile || info.Status == kLoadDamaged) << info.Status;
  ASSERT_TRUE(LooksTextTransferred(source.c_str()));
  ASSERT_TRUE(RepairTextTransfer(source.c_str(), Target().c_str()));
  auto score = LoadSong(Target().c_str(), info);
  EXPECT_EQ(info.Status, kLoadComplete);
  ASSERT_NE(score, nullptr);
  EXPECT_STREQ(score->Title, "Line\nfeeds");
  ASSERT_EQ(score->StaffCount(), 1);
  EXPECT_EQ(score->GetStaff(0)->Volume, 10);
}

TEST_F(TextRepair, TruncatesAnExistingTarget) {
  // The old content is longer than the two repaired bytes, so a leftover tail would show.
  test::WriteFile(Target(), Bytes(100, 'x'));
  ASSERT_TRUE(RepairTextTransfer(Source({'a', 0x0D, 0x0A}).c_str(), Target().c_str()));
  EXPECT_EQ(ReadFileBytes(Target()), (Bytes{'a', 0x0A}));
}

TEST_F(TextRepair, UnreadableSourceFails) {
  const std::string missing = Dir.File("missing.qlc");
  EXPECT_FALSE(LooksTextTransferred(missing.c_str()));
  EXPECT_FALSE(RepairTextTransfer(missing.c_str(), Target().c_str()));
  // A refused repair must not leave a target behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(Target()));

  // A directory is no song, damaged or not: repairing it would make an empty one.
  const std::string directory = Dir.path().string();
  EXPECT_FALSE(LooksTextTransferred(directory.c_str()));
  EXPECT_FALSE(RepairTextTransfer(directory.c_str(), Target().c_str()));
  EXPECT_FALSE(std::filesystem::exists(Target()));
}

TEST_F(TextRepair, UnwritableTargetFails) {
  const std::string source = Source({'a', 0x0D, 0x0A});
  EXPECT_FALSE(RepairTextTransfer(source.c_str(), Dir.File("no/such/dir/out.qlc").c_str()));
  // With so few bytes to write, a buffered writer may meet the error only when it flushes or
  // closes, so the result must cover that too.
  if (std::filesystem::exists("/dev/full")) {
    // It opens, but every write fails.
    EXPECT_FALSE(RepairTextTransfer(source.c_str(), "/dev/full"));
  }
}

}  // namespace
}  // namespace ql
