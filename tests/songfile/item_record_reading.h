#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "song_writer.h"
#include "songfile/item_reader.h"
#include "streams/seg_ram_stream.h"

namespace ql::test {

// Reads one item record, type code included, as a file of the given revision holds it.
// The record must be read to its last byte and no further; a test that wants a record
// of the wrong length sees this fail.
template <typename T>
std::unique_ptr<T> ReadRecordAs(int revision, const Bytes& record) {
  TReadContext context{.Revision = revision};
  TQLTSegRamStream stream(256);
  stream.Write(record.data(), static_cast<uint32_t>(record.size()));
  stream.Rewind();
  std::unique_ptr<TNotatedItem> item = ReadItem(stream, context);
  EXPECT_FALSE(stream.Failed()) << "revision " << revision;
  EXPECT_EQ(stream.Tell(), record.size()) << "revision " << revision << ": record length";
  auto* typed = dynamic_cast<T*>(item.get());
  EXPECT_NE(typed, nullptr) << "revision " << revision << ": item of another class";
  if (!typed) return nullptr;
  item.release();
  return std::unique_ptr<T>(typed);
}

// Every proper prefix of a record is a record cut short: the reader yields nothing and
// leaves the stream failed.
inline void ExpectEveryCutFails(int revision, const Bytes& record, const char* name) {
  for (std::size_t cut = 0; cut < record.size(); ++cut) {
    TReadContext context{.Revision = revision};
    TQLTSegRamStream stream(256);
    stream.Write(record.data(), static_cast<uint32_t>(cut));
    stream.Rewind();
    EXPECT_EQ(ReadItem(stream, context), nullptr)
        << name << " revision " << revision << " cut " << cut;
    EXPECT_TRUE(stream.Failed()) << name << " revision " << revision << " cut " << cut;
  }
}

}  // namespace ql::test
