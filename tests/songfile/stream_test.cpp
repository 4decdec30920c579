#include "streams/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "song_writer.h"
#include "streams/file_stream.h"
#include "streams/seg_ram_stream.h"
#include "streams/sizer_stream.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;

constexpr unsigned kSongReadMode = kStreamRead | kStreamShareRead;

Bytes Pattern(std::size_t n) {
  Bytes out(n);
  // Not a multiple of 256, so a block read from the wrong offset shows.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return out;
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Drain(TQLTStream& s, uint32_t n) {
  Bytes out(n);
  out.resize(s.Read(out.data(), n));
  return out;
}

// The typed primitives are built on the virtual byte operations, so they must behave the
// same on a file and in memory.
enum class TBackend { File, Memory };

class StreamPrimitives : public ::testing::TestWithParam<TBackend> {
 protected:
  std::unique_ptr<TQLTStream> Over(const Bytes& bytes) {
    if (GetParam() == TBackend::File) {
      const std::string path = Dir.File("data.bin");
      test::WriteFile(path, bytes);
      return std::make_unique<TQLTFStream>(kSongReadMode, path.c_str());
    }
    // Small segments, so the strings below cross segment boundaries.
    auto memory = std::make_unique<TQLTSegRamStream>(uint16_t{3});
    memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    memory->Seek(0);
    return memory;
  }

  test::TTempDir Dir;
};

TEST_P(StreamPrimitives, ReadStringTruncatesAndConsumesThroughTheNul) {
  auto s = Over({'A', 'B', 'C', 'D', 'E', 'F', 0, 'X', 'Y', 0});
  char buf[4] = {'?', '?', '?', '?'};
  s->ReadString(buf, 4);
  EXPECT_STREQ(buf, "ABC");
  EXPECT_EQ(s->Tell(), 7u);
  s->ReadString(buf, 4);
  EXPECT_STREQ(buf, "XY");
  EXPECT_FALSE(s->Failed());

  s->ReadString(buf, 4);
  EXPECT_STREQ(buf, "");
  EXPECT_TRUE(s->Failed());
}

TEST_P(StreamPrimitives, ReadStringWithoutNulStopsAtTheEnd) {
  auto s = Over({'Q', 'R'});
  char buf[8];
  s->ReadString(buf, sizeof buf);
  EXPECT_STREQ(buf, "QR");
  EXPECT_TRUE(s->Failed());
}

TEST_P(StreamPrimitives, IntegersAreLittleEndian) {
  auto s = Over({0x46, 0x01, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(s->ReadInt16(), 326);
  EXPECT_EQ(static_cast<int16_t>(s->ReadInt16()), -1);
  EXPECT_EQ(s->ReadInt32(), 0x12345678u);
  EXPECT_EQ(static_cast<int32_t>(s->ReadInt32()), -2);
  EXPECT_FALSE(s->Failed());
}

TEST_P(StreamPrimitives, RewindClearsTheErrorAndStartsOver) {
  auto s = Over({'H', 'i', 0});
  char buf[8];
  s->ReadString(buf, sizeof buf);
  s->GetByte();
  ASSERT_TRUE(s->Failed());
  // Sticky: a later successful operation does not clear it.
  s->Seek(0);
  s->GetByte();
  EXPECT_TRUE(s->Failed());

  s->Rewind();
  EXPECT_FALSE(s->Failed());
  EXPECT_EQ(s->Tell(), 0u);
  s->ReadString(buf, sizeof buf);
  EXPECT_STREQ(buf, "Hi");
  EXPECT_FALSE(s->Failed());
}

INSTANTIATE_TEST_SUITE_P(StreamBackends, StreamPrimitives,
                         ::testing::Values(TBackend::File, TBackend::Memory),
                         [](const auto& param) {
                           return param.param == TBackend::File ? "File" : "Memory";
                         });

TEST(StreamBase, EveryByteOperationFails) {
  const std::pair<const char*, void (*)(TQLTStream&)> operations[] = {
      {"PutByte", [](TQLTStream& s) { s.PutByte(1); }},
      {"GetByte", [](TQLTStream& s) { EXPECT_EQ(s.GetByte(), 0); }},
      {"Seek", [](TQLTStream& s) { EXPECT_FALSE(s.Seek(0)); }},
      {"Tell", [](TQLTStream& s) { EXPECT_EQ(s.Tell(), 0u); }},
      {"Size", [](TQLTStream& s) { EXPECT_EQ(s.Size(), 0u); }},
      // Rewind clears the flag, but the Seek it ends with fails again.
      {"Rewind", [](TQLTStream& s) { s.Rewind(); }},
  };
  for (const auto& [name, operation] : operations) {
    TQLTStream s;
    operation(s);
    EXPECT_TRUE(s.Failed()) << name;
  }
}

TEST(StreamRead, StopsAtTheFirstFailingByte) {
  TQLTSegRamStream s(8);
  s.Write("abcde", 5);
  s.Seek(0);
  uint8_t buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "abcde");
  EXPECT_TRUE(s.Failed());

  // A stream that has already failed delivers nothing more through Read, even where
  // bytes remain: the flag is what record readers rely on.
  s.Seek(1);
  EXPECT_EQ(s.Read(buf, 2), 0u);
}

TEST(StreamWrite, TypedWritersRoundTrip) {
  TQLTSegRamStream s(5);
  s.WriteString("ab");
  s.WriteString(nullptr);
  s.WriteInt16(0xFFFE);
  s.WriteInt32(0x12345678);
  s.Seek(0);
  EXPECT_EQ(Drain(s, 64), (Bytes{'a', 'b', 0, 0, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12}));
}

TEST(StreamWrite, PrintWritesCarriageReturnBeforeEachLineFeed) {
  TQLTSegRamStream s(64);
  s.Print("%s=%d\n\n%c", "x", 42, 'z');
  s.Seek(0);
  EXPECT_EQ(Drain(s, 64), (Bytes{'x', '=', '4', '2', '\r', '\n', '\r', '\n', 'z'}));
}

TEST(StreamWrite, PrintFormatsAtMost256Characters) {
  TQLTSizerStream s;
  s.Print("%s", std::string(300, 'x').c_str());
  EXPECT_EQ(s.Size(), 256u);
}

TEST(StreamFill, ReplacesContentWithZerosAndRewinds) {
  TQLTSegRamStream s(4);
  s.Write("0123456789", 10);
  s.SetError();
  s.Fill(6);
  EXPECT_FALSE(s.Failed());
  EXPECT_EQ(s.Tell(), 0u);
  EXPECT_EQ(s.Size(), 6u);  // Reset dropped the old length
  EXPECT_EQ(Drain(s, 16), Bytes(6, 0));
}

class StreamCopyFrom : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StreamCopyFrom, CopiesTheWholeSourceFromItsStart) {
  test::TTempDir dir;
  const Bytes data = Pattern(GetParam());
  TQLTSegRamStream source(2048);
  source.Write(data.data(), static_cast<uint32_t>(data.size()));
  source.SetError();  // CopyFrom rewinds, which also clears this
  const std::string path = dir.File("copy.bin");
  {
    TQLTFStream target(kStreamWrite, path.c_str());
    target.CopyFrom(source);
    EXPECT_FALSE(target.Failed());
  }
  EXPECT_EQ(ReadFileBytes(path), data);
}

// Around the 32000-byte copy block: empty, exactly one block, and several blocks.
INSTANTIATE_TEST_SUITE_P(StreamSizes, StreamCopyFrom, ::testing::Values(0, 1, 32000, 32001, 70000));

TEST(StreamSizer, CountsWithoutStoring) {
  TQLTSizerStream s;
  s.Write("hello", 5);
  EXPECT_EQ(s.Size(), 5u);
  EXPECT_EQ(s.Tell(), 5u);

  ASSERT_TRUE(s.Seek(2));
  s.PutByte(1);
  EXPECT_EQ(s.Tell(), 3u);
  EXPECT_EQ(s.Size(), 5u);  // a write inside keeps the high-water mark

  uint8_t buf[4];
  EXPECT_EQ(s.Read(buf, 4), 2u);
  EXPECT_TRUE(s.Failed());

  s.Rewind();
  EXPECT_FALSE(s.Seek(6));
  EXPECT_FALSE(s.Failed());  // a seek past the end fails quietly
  EXPECT_TRUE(s.Seek(5));

  s.Reset();
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_EQ(s.Tell(), 0u);
  s.Fill(9);
  EXPECT_EQ(s.Size(), 9u);
  EXPECT_EQ(s.Tell(), 0u);
}

TEST(StreamSegRam, HoldsThreeSegmentsFor3000BytesAndReadsThemBack) {
  TQLTSegRamStream s(1024);
  const Bytes data = Pattern(3000);
  s.Write(data.data(), 3000);
  EXPECT_EQ(s.SegmentCount(), 3u);
  EXPECT_EQ(s.Capacity(), 3072u);
  EXPECT_EQ(s.Size(), 3000u);
  EXPECT_EQ(s.Tell(), 3000u);

  ASSERT_TRUE(s.Seek(0));
  Bytes back;
  for (int i = 0; i < 3000; ++i) back.push_back(s.GetByte());
  EXPECT_EQ(back, data);
  EXPECT_FALSE(s.Failed());
  EXPECT_EQ(s.GetByte(), 0);
  EXPECT_TRUE(s.Failed());
}

TEST(StreamSegRam, SeeksLandOnTheRightByteAtSegmentBoundaries) {
  TQLTSegRamStream s(1024);
  const Bytes data = Pattern(3000);
  s.Write(data.data(), 3000);
  for (uint32_t pos : {0u, 1u, 1023u, 1024u, 1025u, 2047u, 2048u, 2999u}) {
    ASSERT_TRUE(s.Seek(pos)) << pos;
    EXPECT_EQ(s.Tell(), pos);
    EXPECT_EQ(s.GetByte(), data[pos]) << pos;
  }
  EXPECT_FALSE(s.Failed());
  EXPECT_TRUE(s.Seek(3000));
  EXPECT_FALSE(s.Seek(3001));
  EXPECT_EQ(s.Tell(), 3000u);
}

TEST(StreamSegRam, WritingAfterABackwardSeekOverwritesInPlace) {
  TQLTSegRamStream s(1024);
  const Bytes data = Pattern(3000);
  s.Write(data.data(), 3000);
  ASSERT_TRUE(s.Seek(1023));
  s.Write("XY", 2);  // straddles the first boundary
  EXPECT_EQ(s.Size(), 3000u);
  EXPECT_EQ(s.SegmentCount(), 3u);

  Bytes expected = data;
  expected[1023] = 'X';
  expected[1024] = 'Y';
  s.Seek(0);
  EXPECT_EQ(Drain(s, 4000), expected);
}

TEST(StreamSegRam, GrowsFromAFullSegmentBoundary) {
  TQLTSegRamStream s(1024);
  const Bytes data = Pattern(2049);
  s.Write(data.data(), 2048);
  EXPECT_EQ(s.SegmentCount(), 2u);
  // Positioned at the very end of a full segment: the next byte needs a new one.
  ASSERT_TRUE(s.Seek(2048));
  s.PutByte(data[2048]);
  EXPECT_EQ(s.SegmentCount(), 3u);
  s.Seek(0);
  EXPECT_EQ(Drain(s, 4000), data);
}

TEST(StreamSegRam, ResetKeepsOnlyTheFirstSegment) {
  TQLTSegRamStream s(1024);
  const Bytes data = Pattern(3000);
  s.Write(data.data(), 3000);
  s.GetByte();
  ASSERT_TRUE(s.Failed());

  s.Reset();
  EXPECT_FALSE(s.Failed());
  EXPECT_EQ(s.SegmentCount(), 1u);
  EXPECT_EQ(s.Capacity(), 1024u);
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_FALSE(s.Seek(1));

  s.Write(data.data(), 1500);
  EXPECT_EQ(s.SegmentCount(), 2u);
  s.Seek(0);
  EXPECT_EQ(Drain(s, 4000), Bytes(data.begin(), data.begin() + 1500));
}

// The reader takes bytes straight from the window of the current segment; every other
// operation must go on from where those reads left off.
TEST(StreamSegRam, BytesTakenFromTheReadyWindowCountAsRead) {
  TQLTSegRamStream s(4);
  const Bytes data = Pattern(10);
  s.Write(data.data(), 10);
  ASSERT_TRUE(s.Seek(0));
  uint8_t b[3] = {};
  EXPECT_FALSE(s.TakeReady(b, 1));  // nothing is ready before a read
  EXPECT_EQ(s.GetByte(), data[0]);
  ASSERT_TRUE(s.TakeReady(b, 3));  // the rest of the first segment
  EXPECT_EQ(Bytes(b, b + 3), Bytes(data.begin() + 1, data.begin() + 4));
  EXPECT_EQ(s.Tell(), 4u);
  EXPECT_FALSE(s.TakeReady(b, 1));  // the window ends with its segment
  EXPECT_EQ(s.GetByte(), data[4]);
  ASSERT_TRUE(s.TakeReady(b, 2));
  EXPECT_EQ(s.Tell(), 7u);
  EXPECT_EQ(Drain(s, 2), (Bytes{data[7], data[8]}));
  ASSERT_TRUE(s.TakeReady(b, 1));  // a read leaves a window too
  EXPECT_EQ(b[0], data[9]);
  EXPECT_FALSE(s.TakeReady(b, 1));  // and none past the end
  EXPECT_EQ(s.Tell(), 10u);

  ASSERT_TRUE(s.Seek(5));
  EXPECT_EQ(s.GetByte(), data[5]);
  ASSERT_TRUE(s.TakeReady(b, 2));
  s.PutByte(0xAA);  // byte 8, where the window left off
  s.Write("xyz", 3);
  EXPECT_EQ(s.Tell(), 12u);
  EXPECT_EQ(s.Size(), 12u);
  s.Seek(0);
  Bytes expected(data.begin(), data.begin() + 8);
  expected.insert(expected.end(), {0xAA, 'x', 'y', 'z'});
  EXPECT_EQ(Drain(s, 20), expected);
  EXPECT_TRUE(s.Failed());
  EXPECT_FALSE(s.TakeReady(b, 1));  // a failed stream hands out nothing

  s.Rewind();
  EXPECT_EQ(s.GetByte(), data[0]);
  s.Reset();  // frees the segments the window could point into
  EXPECT_FALSE(s.TakeReady(b, 1));
  EXPECT_EQ(s.Tell(), 0u);
}

class StreamFile : public ::testing::Test {
 protected:
  std::string Path(const char* name = "f.bin") const { return Dir.File(name); }
  test::TTempDir Dir;
};

TEST_F(StreamFile, ReadModesNeedAnExistingFile) {
  for (unsigned mode : {0u, unsigned{kStreamRead}, kSongReadMode, kStreamRead | kStreamWrite}) {
    TQLTFStream s(mode, Path("missing.bin").c_str());
    EXPECT_FALSE(s.IsOpen()) << mode;
    EXPECT_TRUE(s.Failed()) << mode;
    EXPECT_EQ(s.GetByte(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("missing.bin")));

  // A directory has no bytes to give, even where the system lets it be opened.
  TQLTFStream directory(kSongReadMode, Dir.path().c_str());
  EXPECT_FALSE(directory.IsOpen());
  EXPECT_TRUE(directory.Failed());

  test::WriteFile(Path(), {'o', 'k'});
  TQLTFStream s(0, Path().c_str());  // no access bits: reading
  EXPECT_TRUE(s.IsOpen());
  EXPECT_EQ(s.GetByte(), 'o');
  EXPECT_FALSE(s.Failed());
}

TEST_F(StreamFile, WriteOnlyCreatesAndTruncates) {
  {
    TQLTFStream s(kStreamWrite, Path().c_str());
    ASSERT_TRUE(s.IsOpen());
    s.Write("longer content", 14);
    EXPECT_FALSE(s.Failed());
  }
  EXPECT_EQ(ReadFileBytes(Path()).size(), 14u);
  {
    TQLTFStream s(kStreamWrite, Path().c_str());
    EXPECT_EQ(s.Size(), 0u);
    s.PutByte('z');
  }
  EXPECT_EQ(ReadFileBytes(Path()), Bytes{'z'});
}

TEST_F(StreamFile, ReadOnlyStreamRefusesWrites) {
  test::WriteFile(Path(), {'a', 'b'});
  {
    TQLTFStream s(kSongReadMode, Path().c_str());
    s.GetByte();
    s.PutByte('X');
    EXPECT_TRUE(s.Failed());
  }
  EXPECT_EQ(ReadFileBytes(Path()), (Bytes{'a', 'b'}));
}

TEST_F(StreamFile, FailedWritesSetTheError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TQLTFStream bytes(kStreamWrite, "/dev/full");
  ASSERT_TRUE(bytes.IsOpen());
  bytes.PutByte(1);
  EXPECT_TRUE(bytes.Failed());
  TQLTFStream block(kStreamWrite, "/dev/full");
  block.Write("abc", 3);
  EXPECT_TRUE(block.Failed());
}

TEST_F(StreamFile, ReadReturnsAShortCountWithoutFailing) {
  test::WriteFile(Path(), {1, 2, 3});
  TQLTFStream s(kSongReadMode, Path().c_str());
  uint8_t buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 3u);
  EXPECT_FALSE(s.Failed());
  EXPECT_EQ(s.Read(buf, 8), 0u);
  EXPECT_FALSE(s.Failed());
  EXPECT_EQ(s.Tell(), 3u);
}

TEST_F(StreamFile, ReadInt16WithOneByteLeftPadsWithZero) {
  test::WriteFile(Path(), {0x10, 0x20, 0x7F});
  TQLTFStream s(kSongReadMode, Path().c_str());
  EXPECT_EQ(s.ReadInt16(), 0x2010);
  EXPECT_EQ(s.ReadInt16(), 0x007F);
  EXPECT_FALSE(s.Failed());
}

TEST_F(StreamFile, SeekTellAndSizeAroundTheReadBuffer) {
  // Larger than any sensible read buffer several times over, so seeks land both inside and
  // outside what was last read ahead.
  const Bytes data = Pattern(100000);
  test::WriteFile(Path(), data);
  TQLTFStream s(kSongReadMode, Path().c_str());
  EXPECT_EQ(s.Size(), 100000u);

  EXPECT_EQ(s.GetByte(), data[0]);
  EXPECT_EQ(s.GetByte(), data[1]);
  EXPECT_EQ(s.Tell(), 2u);
  for (uint32_t pos : {1u, 0u, 50000u, 49999u, 3u, 99999u, 20000u, 16383u, 16384u, 65536u}) {
    ASSERT_TRUE(s.Seek(pos)) << pos;
    EXPECT_EQ(s.Tell(), pos);
    EXPECT_EQ(s.GetByte(), data[pos]) << pos;
    EXPECT_EQ(s.Tell(), pos + 1);
  }

  // A block read across several buffer refills, from an odd offset.
  ASSERT_TRUE(s.Seek(777));
  Bytes block(40000);
  ASSERT_EQ(s.Read(block.data(), 40000), 40000u);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), data.begin() + 777));
  EXPECT_EQ(s.Tell(), 40777u);
  EXPECT_EQ(s.Size(), 100000u);
  EXPECT_FALSE(s.Failed());

  ASSERT_TRUE(s.Seek(100000));
  EXPECT_EQ(s.GetByte(), 0);
  EXPECT_TRUE(s.Failed());
  s.Rewind();
  EXPECT_FALSE(s.Failed());
  EXPECT_EQ(s.GetByte(), data[0]);
}

TEST_F(StreamFile, WriteAfterReadLandsAtTheReadPosition) {
  const Bytes data = Pattern(50000);
  test::WriteFile(Path(), data);
  Bytes expected = data;
  {
    TQLTFStream s(kStreamRead | kStreamWrite, Path().c_str());
    ASSERT_TRUE(s.IsOpen());
    for (int i = 0; i < 100; ++i) s.GetByte();
    s.PutByte('A');
    expected[100] = 'A';
    EXPECT_EQ(s.Tell(), 101u);
    EXPECT_EQ(s.GetByte(), data[101]);  // reading carries on after the written byte

    // Back inside what was read ahead before the write: the new byte must show.
    ASSERT_TRUE(s.Seek(100));
    EXPECT_EQ(s.GetByte(), 'A');

    ASSERT_TRUE(s.Seek(30000));
    s.GetByte();
    s.GetByte();
    s.Write("BCD", 3);
    expected[30002] = 'B';
    expected[30003] = 'C';
    expected[30004] = 'D';
    EXPECT_EQ(s.Tell(), 30005u);
    EXPECT_EQ(s.Size(), 50000u);
    ASSERT_TRUE(s.Seek(30001));
    EXPECT_EQ(Drain(s, 5), (Bytes{data[30001], 'B', 'C', 'D', data[30005]}));

    // Past the end: the file grows.
    ASSERT_TRUE(s.Seek(50000));
    s.Write("EF", 2);
    expected.push_back('E');
    expected.push_back('F');
    EXPECT_EQ(s.Size(), 50002u);
    EXPECT_FALSE(s.Failed());
  }
  EXPECT_EQ(ReadFileBytes(Path()), expected);
}

TEST_F(StreamFile, FillAndCopyFromWorkOnAFile) {
  test::WriteFile(Path("src.bin"), Pattern(1000));
  TQLTFStream source(kSongReadMode, Path("src.bin").c_str());
  source.Seek(500);  // CopyFrom starts from the beginning regardless
  TQLTSegRamStream memory(256);
  memory.CopyFrom(source);
  EXPECT_EQ(memory.Size(), 1000u);
  memory.Seek(0);
  EXPECT_EQ(Drain(memory, 2000), Pattern(1000));

  test::WriteFile(Path("fill.bin"), Pattern(10));
  {
    TQLTFStream s(kStreamRead | kStreamWrite, Path("fill.bin").c_str());
    s.Fill(4);
    EXPECT_FALSE(s.Failed());
    EXPECT_EQ(s.Tell(), 0u);
    EXPECT_EQ(s.GetByte(), 0);
  }
  Bytes expected = Pattern(10);
  std::fill(expected.begin(), expected.begin() + 4, 0);
  EXPECT_EQ(ReadFileBytes(Path("fill.bin")), expected);
}

}  // namespace
}  // namespace ql
