/*
 * Checks the reading of compressed songs: generated plain bytes are packed by test::CompressSong,
 * stored in a file or in memory, and read back through TQLTZLibInStream by GetByte or Read. The
 * tests watch two things that can differ: Failed, the stream's error flag, and InflateState, how
 * far the inflating got. Running off the end of good data can set the flag yet leaves kFinished,
 * while damaged or cut data must give both the flag and kBroken. The content tests run once for
 * each of three kinds of data, since these load input and output blocks differently.
 */
#include "songfile/zlib_in_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "song_writer.h"
#include "streams/file_stream.h"
#include "streams/seg_ram_stream.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;

constexpr unsigned kSongReadMode = kStreamRead | kStreamShareRead;

// Text-like bytes that deflate to a small fraction: one input block inflates to many
// output blocks.
Bytes Compressible(std::size_t n) {
  const std::string phrase = "Allegro ma non troppo, bar 12, staff Soprano\n";
  Bytes out(n);
  // The phrase is 45 bytes long, and i / 4096 moves its phase on by one every 4096 bytes: index
  // 4095 takes character 0, index 4096 takes character 2. A block delivered twice or dropped
  // therefore shows up in a comparison.
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>(phrase[(i + i / 4096) % phrase.size()]);
  return out;
}

// Bytes that do not deflate: the compressed input spans many source blocks.
Bytes Random(std::size_t n, uint32_t seed = 1234) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 gen(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(gen() & 0xFF);
  return out;
}

// 110000 bytes in all: text up to 30000, noise up to 60000, then zeros. Reading it crosses from
// well-packed to unpackable data and back within one stream.
Bytes Mixed() {
  Bytes out = Compressible(30000);
  const Bytes noise = Random(30000);
  out.insert(out.end(), noise.begin(), noise.end());
  const Bytes zeros(50000, 0);
  out.insert(out.end(), zeros.begin(), zeros.end());
  return out;
}

class ZLibInStream : public ::testing::Test {
 protected:
  // The inflating stream over a real file holding the compressed form of plain.
  std::unique_ptr<TQLTZLibInStream> Open(const Bytes& fileBytes) {
    // Every call overwrites the same file, so a stream from an earlier Open must be gone before
    // the next one.
    const std::string path = Dir.File("song.qlc");
    test::WriteFile(path, fileBytes);
    // The true hands the file stream over to the inflating stream, which is why nothing here
    // deletes it.
    return std::make_unique<TQLTZLibInStream>(new TQLTFStream(kSongReadMode, path.c_str()), true);
  }
  std::unique_ptr<TQLTZLibInStream> OpenPacked(const Bytes& plain) {
    return Open(test::CompressSong(plain));
  }

  test::TTempDir Dir;
};

// GetByte returns a value even when it fails, so the flag is tested before the byte is kept. A
// limit equal to the bytes available stops without touching the end; a larger one provokes the
// failure.
Bytes ReadByBytes(TQLTStream& s, std::size_t limit) {
  Bytes out;
  while (out.size() < limit) {
    uint8_t b = s.GetByte();
    if (s.Failed()) break;
    out.push_back(b);
  }
  return out;
}

Bytes ReadInChunks(TQLTStream& s, uint32_t chunk) {
  Bytes out;
  Bytes buf(chunk);
  for (;;) {
    uint32_t got = s.Read(buf.data(), chunk);
    out.insert(out.end(), buf.begin(), buf.begin() + got);
    // Only a short count ends the loop. When the content is an exact multiple of chunk, such as
    // 60000 bytes by 1000, one more Read returning 0 is needed.
    if (got < chunk) return out;
  }
}

TEST_F(ZLibInStream, IsCompressedLooksAtTheFirstStringOnly) {
  struct TCase {
    const char* Name;
    Bytes File;
    bool Compressed;
    // Position expected after the probe: just past the first string's zero byte. The five
    // signature characters and their zero give 6; one extra character gives 7, with the byte after
    // it unread.
    uint32_t LeftAt;
  };
  const TCase cases[] = {
      {"packed", test::CompressSong(Compressible(100)), true, 6},
      {"plain song", test::WriteSong(test::TSongSpec{}), false, 18},
      {"signature alone", {'[', 'Q', 'L', 'Z', ']', 0}, true, 6},
      {"longer first string", {'[', 'Q', 'L', 'Z', ']', 'x', 0, 1}, false, 7},
      {"empty", {}, false, 0},
  };
  for (const TCase& c : cases) {
    const std::string path = Dir.File("probe.bin");
    test::WriteFile(path, c.File);
    TQLTFStream file(kSongReadMode, path.c_str());
    file.GetByte();  // it rewinds first
    EXPECT_EQ(IsCompressed(file), c.Compressed) << c.Name;
    EXPECT_EQ(file.Tell(), c.LeftAt) << c.Name;
  }
}

class ZLibInStreamContent : public ZLibInStream, public ::testing::WithParamInterface<const char*> {
 protected:
  Bytes Plain() const {
    const std::string kind = GetParam();
    if (kind == "compressible") return Compressible(200000);
    if (kind == "random") return Random(60000);
    return Mixed();
  }
};

TEST_P(ZLibInStreamContent, ByteByByteYieldsThePlainBytes) {
  const Bytes plain = Plain();
  auto s = OpenPacked(plain);
  // Asking for ten bytes too many forces a GetByte past the end. It must set the flag without
  // moving Tell beyond the last byte.
  EXPECT_EQ(ReadByBytes(*s, plain.size() + 10), plain);
  EXPECT_TRUE(s->Failed());
  EXPECT_EQ(s->InflateState(), TQLTZLibInStream::kFinished);
  EXPECT_EQ(s->Tell(), plain.size());
}

TEST_P(ZLibInStreamContent, ReadYieldsThePlainBytes) {
  const Bytes plain = Plain();
  // Chunk sizes below, at and above the inflate block size.
  for (uint32_t chunk : {1u, 1000u, 8192u, 8193u, 300000u}) {
    auto s = OpenPacked(plain);
    EXPECT_EQ(ReadInChunks(*s, chunk), plain) << chunk;
    // A short Read at the end of a good stream is not an error.
    EXPECT_FALSE(s->Failed()) << chunk;
    EXPECT_EQ(s->InflateState(), TQLTZLibInStream::kFinished);
    EXPECT_EQ(s->Tell(), plain.size());
  }
}

TEST_P(ZLibInStreamContent, SeekBackRestartsAndSeekForwardSkips) {
  const Bytes plain = Plain();
  auto s = OpenPacked(plain);
  Bytes head(20000);
  ASSERT_EQ(s->Read(head.data(), 20000), 20000u);

  ASSERT_TRUE(s->Seek(0));
  EXPECT_EQ(s->Tell(), 0u);
  EXPECT_EQ(ReadByBytes(*s, 20000), head);

  ASSERT_TRUE(s->Seek(9000));  // backward, not to the start
  EXPECT_EQ(s->Tell(), 9000u);
  EXPECT_EQ(s->GetByte(), plain[9000]);

  // A forward jump of 36000 bytes, from 9001 after the previous GetByte.
  ASSERT_TRUE(s->Seek(45001));
  EXPECT_EQ(s->Tell(), 45001u);
  EXPECT_EQ(s->GetByte(), plain[45001]);
  ASSERT_TRUE(s->Seek(45002));  // where it already stands
  EXPECT_EQ(s->GetByte(), plain[45002]);
  EXPECT_FALSE(s->Failed());

  const auto end = static_cast<uint32_t>(plain.size());
  // The end itself is a valid target; one past it fails and leaves the position at the end.
  EXPECT_TRUE(s->Seek(end));
  EXPECT_FALSE(s->Seek(end + 1));
  EXPECT_TRUE(s->Failed());
  EXPECT_EQ(s->Tell(), end);

  // Rewind is the way back after running off the end.
  s->Rewind();
  EXPECT_FALSE(s->Failed());
  EXPECT_EQ(ReadInChunks(*s, 4096), plain);
}

// The parameter both selects the data in Plain and names the test, so it must stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(ZLib, ZLibInStreamContent,
                         ::testing::Values("compressible", "random", "mixed"),
                         [](const auto& param) { return std::string(param.param); });

TEST_F(ZLibInStream, SizeIsOpenAndWritingFails) {
  auto s = OpenPacked(Compressible(10));
  // Size reports this constant, 2^31 - 16, even for ten bytes of content, so it can't serve as the
  // length.
  EXPECT_EQ(s->Size(), 2147483632u);
  EXPECT_EQ(s->Tell(), 0u);
  EXPECT_FALSE(s->Failed());
  s->PutByte('x');
  EXPECT_TRUE(s->Failed());
}

TEST_F(ZLibInStream, WorksOnAnUnownedMemorySource) {
  const Bytes plain = Mixed();
  const Bytes packed = test::CompressSong(plain);
  TQLTSegRamStream memory(2048);
  memory.Write(packed.data(), static_cast<uint32_t>(packed.size()));
  {
    // The inner scope destroys the inflating stream before memory is checked below; false means it
    // must leave its source alive.
    TQLTZLibInStream s(&memory, false);
    Bytes head(5000);
    ASSERT_EQ(s.Read(head.data(), 5000), 5000u);
    // A memory source fails its own flag at its end; the restart must recover from that.
    EXPECT_EQ(ReadInChunks(s, 7777).size(), plain.size() - 5000);
    ASSERT_TRUE(s.Seek(0));
    EXPECT_EQ(ReadInChunks(s, 7777), plain);
  }
  EXPECT_EQ(memory.Size(), packed.size());  // still alive and intact
}

TEST_F(ZLibInStream, EmptyContentEndsAtOnce) {
  auto s = OpenPacked({});
  uint8_t buf[4];
  // A valid packed stream of no bytes: Read reaches the end cleanly, and only GetByte turns that
  // into a failure.
  EXPECT_EQ(s->Read(buf, 4), 0u);
  EXPECT_FALSE(s->Failed());
  EXPECT_EQ(s->InflateState(), TQLTZLibInStream::kFinished);
  s->GetByte();
  EXPECT_TRUE(s->Failed());
}

TEST_F(ZLibInStream, CorruptDataFailsTheStream) {
  const Bytes plain = Mixed();
  const Bytes packed = test::CompressSong(plain);
  struct TCase {
    const char* Name;
    std::size_t At;  // byte of the file to damage
  };
  const TCase cases[] = {
      {"zlib header", 6},
      {"deflate data", packed.size() / 2},
      {"adler-32 check", packed.size() - 1},
  };
  for (const TCase& c : cases) {
    Bytes damaged = packed;
    // XOR with a nonzero value is certain to change the byte. Wrong bytes may come out before the
    // checksum exposes them, so only the count of delivered bytes is checked.
    damaged[c.At] ^= 0x55;
    for (bool byteByByte : {false, true}) {
      auto s = Open(damaged);
      const Bytes got = byteByByte ? ReadByBytes(*s, plain.size() + 10) : ReadInChunks(*s, 4096);
      EXPECT_TRUE(s->Failed()) << c.Name;
      EXPECT_EQ(s->InflateState(), TQLTZLibInStream::kBroken) << c.Name;
      EXPECT_LE(got.size(), plain.size()) << c.Name;
    }
  }
}

TEST_F(ZLibInStream, TruncatedStreamFailsAfterTheAvailableBytes) {
  const Bytes plain = Random(40000);
  const Bytes packed = test::CompressSong(plain);
  // The cuts remove exactly the four checksum bytes, then half the file, then all but the six-byte
  // signature and the two-byte zlib header.
  for (std::size_t keep : {packed.size() - 4, packed.size() / 2, std::size_t{8}}) {
    auto s = Open(Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep)));
    const Bytes got = ReadInChunks(*s, 3000);
    EXPECT_TRUE(s->Failed()) << keep;
    EXPECT_EQ(s->InflateState(), TQLTZLibInStream::kBroken) << keep;
    // Must stop the test here, because std::equal reads as many bytes from plain as got holds.
    ASSERT_LE(got.size(), plain.size()) << keep;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin())) << keep;
  }
}

TEST_F(ZLibInStream, SignatureAloneFails) {
  auto s = Open({'[', 'Q', 'L', 'Z', ']', 0});
  EXPECT_EQ(s->GetByte(), 0);
  EXPECT_TRUE(s->Failed());
  EXPECT_EQ(s->InflateState(), TQLTZLibInStream::kBroken);
  EXPECT_EQ(s->Tell(), 0u);
}

TEST_F(ZLibInStream, PlainSourceDeliversNothing) {
  auto s = Open(test::WriteSong(test::TSongSpec{}));
  uint8_t buf[4];
  EXPECT_EQ(s->Read(buf, 4), 0u);
  // Without the signature inflating never starts, unlike a bare signature, which ends as kBroken.
  EXPECT_EQ(s->InflateState(), TQLTZLibInStream::kNotStarted);
  s->GetByte();
  EXPECT_TRUE(s->Failed());
}

}  // namespace
}  // namespace ql
