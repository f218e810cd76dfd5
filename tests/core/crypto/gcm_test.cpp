// AES-256-GCM with the record nonce (four zero bytes, then the counter).
#include <gtest/gtest.h>

#include <algorithm>

#include "core/crypto/crypto.h"

namespace quillimar::crypto {
namespace {

Bytes from_hex(std::string_view text) { return unhex(text).value(); }

// Everything is in hex except the counter, which selects the nonce. With an empty plaintext,
// sealed is the tag alone: 32 digits, 16 bytes.
struct GcmCase {
  std::string key;
  std::uint64_t counter;
  std::string plaintext;
  std::string sealed;  // ciphertext then tag
};

TEST(Gcm, KnownAnswers) {
  const std::string zero_key(64, '0');
  const std::string counting_key = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  const GcmCase cases[] = {
        // NIST GCM test cases 13 and 14 (all-zero key and nonce).
        GcmCase{zero_key, 0, "", "530f8afbc74536b9a963b4f1c4cb738b"},
        GcmCase{zero_key, 0, "00000000000000000000000000000000",
                "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        // Counter nonces, checked against OpenSSL.
        GcmCase{counting_key, 0, "5175696c6c696d6172207265636f7264",
                "5fc9dcb2d945eedc7a88db507b43e3fde6d50615ebab033fb99f25323190979d"},
        GcmCase{counting_key, 1, "5175696c6c696d6172207265636f7264",
                "44a3d690289d5d7f7c0e235c8fc948939b9de3ffaa85218a5fa00089d704cac7"},
        GcmCase{counting_key, (std::uint64_t{1} << 40) + 5,
                "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f"
                "303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f"
                "60616263",
                "7f2e66eeb6cc44e2d5bffd66e7f7b967e48e591ee27943f1470c37a230b4373bc3c1dbce7dbcb1520c1e0cc6aa966416"
                "d2e82cb05141e264731d8dd001be08fe2eaa5f0e8cec96e63880965132700975ae0b517a14aa708f12675551680cf9ed"
                "e331f37a1c24cec6fec13c50ad153df4351b8fd0"},
  };
  // Each record is checked both ways, so a fault shared by seal and open can't cancel itself out.
  for (const auto& c : cases) {
    const Bytes key = from_hex(c.key), plaintext = from_hex(c.plaintext);
    EXPECT_EQ(hex(seal(key, c.counter, plaintext)), c.sealed) << c.counter;
    EXPECT_EQ(open(key, c.counter, from_hex(c.sealed)), plaintext) << c.counter;
  }
}

// The 100-byte known answer above, sealed from pieces and opened where it lies.
struct SplitCase {
  Bytes key = from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  // Above 32 bits on purpose: a nonce built from the low half alone would use 5 and give another
  // record.
  std::uint64_t counter = (std::uint64_t{1} << 40) + 5;
  Bytes plaintext;
  Bytes sealed;
  SplitCase() {
    // The bytes 00 to 63 in hex: six full 16-byte blocks and four bytes over, so the last block is
    // a partial one.
    for (std::uint8_t i = 0; i < 100; ++i) plaintext.push_back(i);
    // The one-shot seal serves as the reference here, and KnownAnswers ties it to fixed bytes for
    // this same key, counter and text.
    sealed = seal(key, counter, plaintext);
  }
};

// Ciphertext and tag of plaintext sealed as pieces ending at the given cuts, in place.
Bytes seal_in_pieces(GcmKey& key, std::uint64_t counter, Bytes text, std::initializer_list<std::size_t> cuts) {
  // Room for the tag first: the record must not move before it is finished.
  const std::size_t size = text.size();
  // The old size is saved first because it still marks where the text ends and the tag goes.
  // Growing the buffer may move it, so no pointer into it is taken before this.
  text.resize(size + tag_size);
  key.begin_seal(counter);
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    // Cuts are offsets from the start and must not go down, because cut - from is unsigned and
    // would wrap. The cuts 16, 16, 47 give pieces of 16, 0 and 31 bytes. Source and target are the
    // same bytes.
    key.seal_piece(ByteView(text).subspan(from, cut - from), text.data() + from);
    from = cut;
  }
  // The rest after the last cut, which is empty when that cut is at the end of the text.
  key.seal_piece(ByteView(text).subspan(from, size - from), text.data() + from);
  key.finish_seal(text.data() + size);
  return text;
}

TEST(Gcm, SealingInPiecesGivesTheSameRecordWhereverItIsCut) {
  const SplitCase c;
  GcmKey key(c.key);
  // Cuts inside a block, on block edges, several within one block, and empty pieces.
  for (std::size_t first = 0; first <= c.plaintext.size(); ++first) {
    // The first cut runs from 0 to 100 inclusive, so the empty piece comes once at the front and
    // once at the back.
    EXPECT_EQ(seal_in_pieces(key, c.counter, c.plaintext, {first}), c.sealed) << "cut at " << first;
  }
  EXPECT_EQ(seal_in_pieces(key, c.counter, c.plaintext, {1, 2, 3, 5, 8, 13, 21, 34, 55, 89}), c.sealed);
  EXPECT_EQ(seal_in_pieces(key, c.counter, c.plaintext, {16, 16, 47, 48, 48, 64, 99}), c.sealed);
}

TEST(Gcm, SealingFromSeparateBuffersWritesOneRecord) {
  const SplitCase c;
  GcmKey key(c.key);
  // A frame header and its data come from different places; the record is written once.
  Bytes record(c.sealed.size());
  key.begin_seal(c.counter);
  key.seal_piece(ByteView(c.plaintext).first(13), record.data());
  // The second piece starts at byte 13, inside the first block, so the key has to carry its place
  // in that block over from the piece before.
  key.seal_piece(ByteView(c.plaintext).subspan(13), record.data() + 13);
  key.finish_seal(record.data() + c.plaintext.size());
  EXPECT_EQ(record, c.sealed);
}

TEST(Gcm, OpenInPlaceRestoresThePlaintextOrWipesIt) {
  const SplitCase c;
  GcmKey key(c.key);
  Bytes record = c.sealed;
  // A view into record, not a copy, so the decrypted bytes appear in record itself.
  const auto ciphertext = std::span(record).first(c.plaintext.size());
  ASSERT_TRUE(key.open_in_place(c.counter, ciphertext, ByteView(record).last(tag_size)));
  EXPECT_TRUE(std::equal(ciphertext.begin(), ciphertext.end(), c.plaintext.begin(), c.plaintext.end()));

  Bytes wrong = c.sealed;
  // One changed bit in the ciphertext is enough to make the tag check fail.
  wrong[5] ^= 0x80;
  const auto changed = std::span(wrong).first(c.plaintext.size());
  EXPECT_FALSE(key.open_in_place(c.counter, changed, ByteView(wrong).last(tag_size)));
  // The buffer must not keep decrypted bytes that failed the check, so the whole range has to be
  // zero afterwards.
  EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [](std::uint8_t b) { return b == 0; }));

  // With no plaintext the record is only a tag, so it can be passed as the tag with an empty
  // ciphertext. The tag still depends on the counter: 9 opens it and 10 does not.
  Bytes empty_record = seal(c.key, 9, {});
  EXPECT_TRUE(key.open_in_place(9, {}, empty_record));
  EXPECT_FALSE(key.open_in_place(10, {}, empty_record));
}

TEST(Gcm, ChangedOrMisplacedRecordsDoNotCheckOut) {
  const Bytes key = random_bytes(32);
  const Bytes plaintext = random_bytes(1000);
  const Bytes sealed = seal(key, 7, plaintext);
  ASSERT_EQ(sealed.size(), plaintext.size() + tag_size);

  EXPECT_FALSE(open(key, 6, sealed)) << "counter behind";
  EXPECT_FALSE(open(key, 8, sealed)) << "counter ahead";
  EXPECT_FALSE(open(random_bytes(32), 7, sealed)) << "other key";
  // Offsets 0, 500 and 1015 hit the start and middle of the ciphertext and the last byte of the
  // tag.
  for (std::size_t at : {std::size_t{0}, plaintext.size() / 2, sealed.size() - 1}) {
    Bytes flipped = sealed;
    flipped[at] ^= 0x01;
    EXPECT_FALSE(open(key, 7, flipped)) << "bit flipped at " << at;
  }
  EXPECT_FALSE(open(key, 7, ByteView(sealed).first(tag_size - 1))) << "shorter than a tag";
  EXPECT_FALSE(open(key, 7, ByteView(sealed).first(sealed.size() - 1))) << "truncated";
}

TEST(Gcm, SamePlaintextGivesDifferentRecordsAsTheCounterMoves) {
  const Bytes key = random_bytes(32);
  // One object per direction, so opening can't lean on state left over from sealing.
  GcmKey sealer(key), opener(key);
  const ByteView text = as_bytes("again");
  const Bytes plaintext(text.begin(), text.end());
  Bytes first, second, opened;
  sealer.seal(0, plaintext, first);
  sealer.seal(1, plaintext, second);
  EXPECT_NE(first, second);
  ASSERT_TRUE(opener.open(0, first, opened));
  EXPECT_EQ(opened, plaintext);
  ASSERT_TRUE(opener.open(1, second, opened));
  EXPECT_EQ(opened, plaintext);
  // A failed open leaves nothing behind, and the key keeps working.
  EXPECT_FALSE(opener.open(1, first, opened));
  EXPECT_TRUE(opened.empty());
  Bytes third;
  sealer.seal(2, plaintext, third);
  EXPECT_TRUE(opener.open(2, third, opened));
}

TEST(Gcm, SealAppendsToWhatTheBufferHolds) {
  const Bytes key = random_bytes(32);
  GcmKey sealer(key);
  Bytes out = {0xAA, 0xBB};
  sealer.seal(3, as_bytes("x"), out);
  // Two bytes already there, one of ciphertext and the tag. The record itself starts at offset 2,
  // which is where open must read.
  ASSERT_EQ(out.size(), 2 + 1 + tag_size);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(open(key, 3, ByteView(out).subspan(2)), Bytes{'x'});
}

TEST(Gcm, KeyMustBe32Bytes) {
  // 16 bytes is a valid AES-128 key, but it is refused here rather than choosing a weaker cipher.
  EXPECT_THROW(GcmKey(Bytes(16)), std::invalid_argument);
}

}  // namespace
}  // namespace quillimar::crypto
