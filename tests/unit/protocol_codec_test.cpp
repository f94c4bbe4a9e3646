/*
 * Unit tests for the protocol layer's codecs: the MD5 digest against its standard vectors, Base64
 * encoding and its lenient decoder, the complemented-byte wire form, control package building, and
 * the diagnostic log that building writes. Each package built by MakeControlPkg is checked by
 * running it back through DecodeWire and comparing the result with its plain text. In every case
 * shown, that plain text ends in a NUL byte. Tests that read DiagLog::Recent call ClearRecent
 * first, because the log is shared state that other tests also fill.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/base64.h"
#include "protocol/control_package.h"
#include "protocol/diag_log.h"
#include "protocol/md5.h"

namespace scanvale {
namespace {

TEST(Md5, Rfc1321TestSuite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The text is attached to a failure so that the failing vector is named.
  for (const auto& [text, digest] : cases) EXPECT_EQ(Md5Hex(text), digest) << text;
}

TEST(Md5, FedInPiecesEqualsWhole) {
  const std::string text(1000, 'x');
  Md5 pieces;
  // Pieces of 37 bytes straddle MD5's 64-byte block boundaries. 1000 bytes make 27 full pieces and
  // a last piece of 1 byte, because substr clamps at the end of the string.
  for (std::size_t i = 0; i < text.size(); i += 37) pieces.Update(text.substr(i, 37));
  Md5 whole;
  whole.Update(text);
  EXPECT_EQ(pieces.Finish(), whole.Finish());
}

// Each vector is checked in both directions, so encoder and decoder must both agree with the
// standard table.
TEST(Base64, Rfc4648VectorsBothWays) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    // 16 bytes hold the longest plain text here, which is six bytes; the zero fill keeps unwritten
    // bytes out of the comparison.
    unsigned char out[16] = {};
    // The return value is the count of bytes written, and it serves as the length of the decoded
    // text.
    const int n = Base64Decode(out, sizeof out, encoded);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), plain);
  }
}

TEST(Base64, DecodeSkipsForeignCharactersStopsAtPadAndCountsLimitInAlphabet) {
  struct Case {
    const char* input;
    // -1 means no limit. Otherwise 4 alphabet characters give 24 bits, which is exactly 3 bytes.
    int limit;
    const char* expected;
  } cases[] = {
      {"Zm9v\r\nYmFy", -1, "foobar"},   // line breaks inside decode as without
      {"Zm 9v*Ym-Fy", -1, "foobar"},    // other foreign characters are skipped too
      {"Zg==Zm9v", -1, "f"},            // "=" stops
      {"Zm9vYmFy", 4, "foo"},           // the limit counts alphabet characters used ...
      {"Z\nm\n9\nv\nYmFy", 4, "foo"},   // ... skipped ones do not count
      {"Zm9vY", -1, "foo"},             // bits left over are dropped
  };
  for (const auto& c : cases) {
    unsigned char out[16] = {};
    // Five characters, as in "Zm9vY", carry 30 bits: three whole bytes come out and the last 6
    // bits are dropped.
    const int n = Base64Decode(out, sizeof out, c.input, c.limit);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), c.expected)
        << c.input;
  }
}

TEST(Base64, DecodeNeverWritesPastCapacity) {
  const std::string long_text(4000, 'A');
  // Ten bytes filled with 0x55 act as a sentinel; only the first 8 may change.
  std::vector<unsigned char> out(10, 0x55);
  // 4000 'A' characters would decode to 3000 bytes, yet the count stops at the capacity of 8.
  EXPECT_EQ(Base64Decode(out.data(), 8, long_text), 8);
  EXPECT_EQ(out[8], 0x55);
}

TEST(WireForm, AbcAndTheSearchQuery) {
  EXPECT_EQ(EncodeWire("abc"), "np2c/w==");
  std::string query;
  // A query needs no record, so a null record is accepted for this flag.
  ASSERT_EQ(MakeControlPkg(kFlagQuery, query, nullptr), 0);
  // The decoded query is 17 characters plus the NUL, 18 bytes, which Base64 turns into exactly 24
  // characters with no '=' pad.
  EXPECT_EQ(query.size(), 24u);
  EXPECT_EQ(query.find('='), std::string::npos);
  const std::string decoded = DecodeWire(query);
  EXPECT_EQ(decoded, std::string("Kestrilon,00,????") + '\0');

  std::string relay;
  // The relay query differs from the plain query only in its code: 02 instead of 00.
  ASSERT_EQ(MakeControlPkg(kFlagRelayQuery, relay, nullptr), 0);
  EXPECT_EQ(DecodeWire(relay), std::string("Kestrilon,02,????") + '\0');
}

// InvertBytes replaces each byte with 255 minus its value and returns 0. A null buffer returns -1.
TEST(InvertBytes, ComplementsAndRejectsNoBuffer) {
  unsigned char bytes[] = {0x00, 0xFF, 0x0F, 'a'};
  EXPECT_EQ(InvertBytes(bytes, sizeof bytes), 0);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2], 0xF0);
  EXPECT_EQ(bytes[3], 255 - 'a');
  EXPECT_EQ(InvertBytes(nullptr, 4), -1);
}

// The set-network package puts the vendor and code 03 first, then the record's fields in order. It
// ends with the MD5 hex digest of idpw in place of the ID and password.
TEST(MakeControlPkg, SetNetworkPackageCarriesDigestNotCredentials) {
  tComUnitInfo r = MakeRecord({{Field::vendor, "Acme"},
                               {Field::model, "CAM-1"},
                               {Field::proj, "IP-Cam"},
                               {Field::name, "door"},
                               {Field::ip, "198.18.1.20"},
                               {Field::trigger_port, "80"},
                               {Field::netmask, "255.255.255.0"},
                               {Field::gateway, "198.18.1.1"},
                               {Field::dns, "198.18.1.1"},
                               {Field::mac, "00:11:22:33:44:55"},
                               {Field::dev, "d"},
                               {Field::note, "static"},
                               {Field::idpw, "admin:secret"}});
  // Clearing first leaves exactly the two lines this build writes.
  DiagLog::ClearRecent();
  std::string wire;
  ASSERT_EQ(MakeControlPkg(kFlagSetNetwork, wire, &r), 0);
  const std::string text =
      "Acme,03,CAM-1,IP-Cam,door,198.18.1.20,80,255.255.255.0,198.18.1.1,198.18.1.1,"
      "00:11:22:33:44:55,d,static," + Md5Hex("admin:secret");
  EXPECT_EQ(DecodeWire(wire), text + '\0');
  const auto lines = DiagLog::Recent();
  ASSERT_EQ(lines.size(), 2u);
  // The ID before the colon is kept; everything after the colon is masked.
  EXPECT_EQ(lines[0], "pInfo->idpw[admin:***]") << "the log never shows the password";
  // The second line is the plain package text in brackets, without its NUL.
  EXPECT_EQ(lines[1], "[" + text + "]");
}

TEST(DiagLog, AnEntryIsCutSoAFloodCannotFillTheLog) {
  DiagLog::ClearRecent();
  DiagLog::Printf("recv msg - [%s]", std::string(65536, 'x').c_str());
  ASSERT_EQ(DiagLog::Recent().size(), 1u);
  // The entry is cut to 2048 characters and keeps its beginning.
  EXPECT_EQ(DiagLog::Recent()[0].size(), 2048u);
  EXPECT_TRUE(DiagLog::Recent()[0].starts_with("recv msg - [xxx"));
}

TEST(MakeControlPkg, DigestOfEmptyCredentials) {
  // An empty ID and password are sent as ":"; a record with no idpw at all digests "".
  EXPECT_EQ(Md5Hex(":"), "853ae90f0351324bd73ea615e6487517");
  tComUnitInfo r = MakeRecord({{Field::idpw, ":"}});
  // The leading comma ties the digest to a whole last field, not just to the end of one.
  EXPECT_TRUE(ControlPkgText(kFlagSetNetwork, &r).ends_with(",853ae90f0351324bd73ea615e6487517"));
  r = MakeRecord({});
  // Appending, not "," + text: GCC 12 at -O3 takes that insert for an overlapping copy.
  EXPECT_TRUE(ControlPkgText(kFlagSetNetwork, &r).ends_with(std::string(",").append(Md5Hex(""))));
}

// Each refusal returns -1, empties the output and writes one log line. Set-network and reply need
// a record, and 7 is not a known flag.
TEST(MakeControlPkg, RefusalsLogTheirLine) {
  const struct {
    int flag;
    const char* line;
  } cases[] = {{kFlagSetNetwork, "Invalid pInfo [3]"},
               {kFlagReply, "Invalid pInfo [1]"},
               {7, "Undefined flag = 7"}};
  for (const auto& c : cases) {
    DiagLog::ClearRecent();
    // Starting with "stale" shows the output is emptied, not merely left alone.
    std::string out = "stale";
    EXPECT_EQ(MakeControlPkg(c.flag, out, nullptr), -1);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(DiagLog::Recent().size(), 1u);
    EXPECT_EQ(DiagLog::Recent()[0], c.line);
  }
}

}  // namespace
}  // namespace scanvale
