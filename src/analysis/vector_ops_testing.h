// For the vector operations' tests: each operation of a processor's set `V`
// held alone to what it must do to each byte, on bytes of every value. The
// processor's test file includes this inside a region built for its
// instruction set, as its kernel file does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace quenlark {

template <typename V>
struct VectorOpsTesting {
  static constexpr int kWidth = V::kWidth;
  using Bytes = std::array<std::uint8_t, kWidth>;

  static Bytes bytesOf(typename V::Vector vector) {
    Bytes bytes;
    V::store(bytes.data(), vector);
    return bytes;
  }
  static typename V::Vector vectorOf(const Bytes& bytes) {
    return V::load(reinterpret_cast<const char*>(bytes.data()));
  }

  static void expectEachOperation() {
    std::mt19937 random(437);
    auto randomBytes = [&] {
      Bytes bytes;
      for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
      return bytes;
    };
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const Bytes a = randomBytes();
      Bytes b = randomBytes();
      for (int i = 0; i < kWidth; i += 3) b[i] = a[i];  // some bytes equal

      {  // load, from any alignment, and store
        alignas(64) std::uint8_t memory[3 * kWidth];
        for (auto& byte : memory) byte = static_cast<std::uint8_t>(random());
        const int offset = round % kWidth;
        const Bytes loaded =
            bytesOf(V::load(reinterpret_cast<const char*>(memory + offset)));
        for (int i = 0; i < kWidth; ++i) EXPECT_EQ(loaded[i], memory[offset + i]) << i;
      }
      const Bytes splat = bytesOf(V::broadcast(a[0]));
      const Bytes same = bytesOf(V::equal(vectorOf(a), vectorOf(b)));
      const Bytes both = bytesOf(V::bitAnd(vectorOf(a), vectorOf(b)));
      const Bytes either = bytesOf(V::bitOr(vectorOf(a), vectorOf(b)));
      const Bytes onlyA = bytesOf(V::bitAndNot(vectorOf(a), vectorOf(b)));
      const Bytes low = bytesOf(V::lowNibbles(vectorOf(a)));
      const Bytes high = bytesOf(V::highNibbles(vectorOf(a)));
      for (int i = 0; i < kWidth; ++i) {
        SCOPED_TRACE("byte " + std::to_string(i));
        EXPECT_EQ(splat[i], a[0]);
        EXPECT_EQ(same[i], a[i] == b[i] ? 0xFF : 0x00);
        EXPECT_EQ(both[i], a[i] & b[i]);
        EXPECT_EQ(either[i], a[i] | b[i]);
        EXPECT_EQ(onlyA[i], a[i] & ~b[i] & 0xFF);
        EXPECT_EQ(low[i], a[i] & 15);
        EXPECT_EQ(high[i], a[i] >> 4);
      }

      {  // lookup: a table of 16 entries, repeated for each 16-byte lane
        alignas(32) std::uint8_t table[32];
        for (int i = 0; i < 16; ++i) {
          table[i] = table[16 + i] = static_cast<std::uint8_t>(random());
        }
        Bytes nibbles;
        for (auto& nibble : nibbles) nibble = static_cast<std::uint8_t>(random() % 16);
        const Bytes looked = bytesOf(V::lookup(V::loadTable(table), vectorOf(nibbles)));
        for (int i = 0; i < kWidth; ++i) EXPECT_EQ(looked[i], table[nibbles[i]]) << i;
      }

      {  // mask: bit i from byte i of 64 bytes, each 0x00 or 0xFF
        const std::uint64_t want = std::uint64_t{random()} << 32 ^
                                   std::uint64_t{random()} ^ (round == 0 ? ~0ull : 0);
        typename V::Vector parts[64 / kWidth];
        for (int part = 0; part < 64 / kWidth; ++part) {
          Bytes bytes;
          for (int i = 0; i < kWidth; ++i)
            bytes[i] = (want >> (part * kWidth + i) & 1) ? 0xFF : 0x00;
          parts[part] = vectorOf(bytes);
        }
        EXPECT_EQ(V::mask(parts), want);
      }
    }
  }
};

}  // namespace quenlark
