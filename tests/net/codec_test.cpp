#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/packet.h"
#include "net/rle.h"

namespace {

TEST(PacketCodec, WritesAndReadsEveryWireType) {
  PacketReset();
  WriteByte(200);
  WriteWord(0x1234);
  WriteString("abc");
  WriteString("");
  EXPECT_EQ(PacketPos, 1 + 1 + 2 + 4 + 1);
  // Little-endian word, length-prefixed string, no terminator.
  const uint8_t expected[] = {200, 0x34, 0x12, 3, 'a', 'b', 'c', 0};
  EXPECT_EQ(std::memcmp(Packet + 1, expected, sizeof expected), 0);

  PacketPos = 1;
  EXPECT_EQ(ReadByte(), 200);
  EXPECT_EQ(ReadWord(), 0x1234);
  EXPECT_EQ(ReadString(), "abc");
  EXPECT_EQ(ReadString(), "");
  // Beyond what was written the zero-filled buffer reads as zeros and the cursor moves on.
  EXPECT_EQ(ReadWord(), 0);
  EXPECT_EQ(PacketPos, 11);

  PacketReset();
  EXPECT_EQ(PacketPos, 1);
  for (int i = 1; i <= PacketSize; ++i) ASSERT_EQ(Packet[i], 0) << i;
}

TEST(PacketCodec, ReadersStopAtTheEndOfTheBuffer) {
  PacketReset();
  Packet[PacketSize - 1] = 0x11;
  Packet[PacketSize] = 0x22;

  PacketPos = PacketSize - 1;  // two bytes left
  EXPECT_EQ(ReadWord(), 0x2211);
  EXPECT_EQ(PacketPos, PacketSize + 1);

  PacketPos = PacketSize;  // one byte left: the word is refused, the byte is still there
  EXPECT_EQ(ReadWord(), 0);
  EXPECT_EQ(PacketPos, PacketSize);
  EXPECT_EQ(ReadByte(), 0x22);
  EXPECT_EQ(PacketPos, PacketSize + 1);

  // Past the end nothing is read and the cursor stays.
  EXPECT_EQ(ReadByte(), 0);
  EXPECT_EQ(ReadWord(), 0);
  EXPECT_EQ(ReadString(), "");
  EXPECT_EQ(PacketPos, PacketSize + 1);
}

TEST(PacketCodec, StringPromisingMoreThanTheBufferHoldsIsCut) {
  PacketReset();
  const uint16_t at = PacketSize - 6;
  Packet[at] = 40;
  std::memcpy(Packet + at + 1, "vwxyz!", 6);
  PacketPos = at;
  EXPECT_EQ(ReadString(), "vwxyz!");
  EXPECT_EQ(PacketPos, PacketSize + 1);

  // The last byte of the buffer as a length byte: nothing is left for characters.
  Packet[PacketSize] = 9;
  PacketPos = PacketSize;
  EXPECT_EQ(ReadString(), "");
}

TEST(PacketCodec, WritersDropWhatFindsNoRoom) {
  PacketReset();
  PacketPos = PacketSize;
  WriteWord(0xBEEF);  // needs two bytes, one is left: both dropped
  EXPECT_EQ(PacketPos, PacketSize);
  EXPECT_EQ(Packet[PacketSize], 0);
  WriteByte(7);
  EXPECT_EQ(Packet[PacketSize], 7);
  EXPECT_EQ(PacketPos, PacketSize + 1);
  WriteByte(8);
  WriteWord(9);
  EXPECT_EQ(PacketPos, PacketSize + 1);

  PacketReset();
  PacketPos = PacketSize - 1;
  WriteWord(0xBEEF);
  EXPECT_EQ(Packet[PacketSize - 1], 0xEF);
  EXPECT_EQ(Packet[PacketSize], 0xBE);

  // The length byte tells the whole length even when the characters run out of room.
  PacketReset();
  PacketPos = PacketSize - 2;
  WriteString("hello");
  EXPECT_EQ(Packet[PacketSize - 2], 5);
  EXPECT_EQ(Packet[PacketSize - 1], 'h');
  EXPECT_EQ(Packet[PacketSize], 'e');
  EXPECT_EQ(PacketPos, PacketSize + 1);
}

TEST(RowCode, Decodes) {
  struct Case {
    std::string encoded, decoded;
  };
  const Case cases[] = {
      {std::string("\3A\2 ", 4), "AAA  "},
      {"", ""},
      // A zero count gives nothing.
      {std::string("\0X\1Y", 4), "Y"},
      // An odd length ends with a count whose character is code 0.
      {std::string("\2B\3", 3), std::string("BB\0\0\0", 5)},
      {std::string("\377.", 2), std::string(255, '.')},
  };
  for (const Case& c : cases) EXPECT_EQ(RleDecode(c.encoded), c.decoded);
}

TEST(RowCode, EncodesAndSplitsLongRuns) {
  EXPECT_EQ(RleEncode(""), "");
  EXPECT_EQ(RleEncode("AAAB"), std::string("\3A\1B", 4));
  EXPECT_EQ(RleEncode(std::string(300, 'W')), std::string("\377W\055W", 4));
  EXPECT_EQ(RleEncode(std::string(255, 'W')), std::string("\377W", 2));

  std::string row;
  for (int x = 0; x < 64; ++x) row.push_back(x % 7 < 3 ? 'A' : static_cast<char>(' ' + x));
  row += std::string(600, '\0');
  EXPECT_EQ(RleDecode(RleEncode(row)), row);
}

}  // namespace
