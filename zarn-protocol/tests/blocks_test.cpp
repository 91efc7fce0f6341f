// The block records natively: what parsing a large block allocates (proportional to its length,
// the generator copied once), untrusted counts, the hashes that must not allocate, and the computed
// members. This binary replaces the global operator new to measure what a call allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "zarn/protocol/fullblock.h"
#include "zarn/protocol/header_block.h"
#include "zarn/protocol/unfinished_block.h"
#include "zarn/protocol/weight_proof.h"
#include "alloc_counter.h"
#include "chain_fixtures.h"
#include "zarn/traits/streamable.h"

namespace zarn {
namespace {

using Kind = StreamableError::Kind;

using test::Counted;
using test::count_allocations;

using test::filled;
using test::vdf;

VDFProof proof(uint8_t witness_type, size_t witness_len, bool normalized) {
  // The witness is filler, `witness_len` copies of 0x5a: its length drives the size and allocation
  // tests, while the type and the normalized flag decide the compactness test.
  return VDFProof{witness_type, Bytes(std::vector<uint8_t>(witness_len, 0x5a)), normalized};
}

ProofOfSpace proof_of_space() {
  ProofOfSpace p;
  p.challenge = filled(0x11);
  p.plot_public_key = bls::PublicKey::generator();
  p.size = 32;
  p.proof = Bytes(std::vector<uint8_t>(256, 0x33));
  return p;
}

RewardChainBlock reward_chain_block() {
  RewardChainBlock b;
  // 2^100 + 7 does not fit in 64 bits, so ComputedMembers would notice a getter that narrowed it:
  // the weight would come back as 7.
  b.weight = (u128(1) << 100) + 7;
  b.height = 4242;
  b.total_iters = ~u128(0);
  b.pos_ss_cc_challenge_hash = filled(0x22);
  b.proof_of_space = proof_of_space();
  b.challenge_chain_sp_vdf = vdf(1);
  b.challenge_chain_sp_signature = bls::Signature::generator();
  b.challenge_chain_ip_vdf = vdf(2);
  b.reward_chain_sp_vdf = vdf(3);
  b.reward_chain_sp_signature = bls::Signature::generator();
  b.reward_chain_ip_vdf = vdf(4);
  b.is_transaction_block = true;
  return b;
}

EndOfSubSlotBundle sub_slot(const VDFProof& cc, std::optional<VDFProof> icc, const VDFProof& rc) {
  EndOfSubSlotBundle e;
  e.challenge_chain.challenge_chain_end_of_slot_vdf = vdf(5);
  e.infused_challenge_chain = InfusedChallengeChainSubSlot{vdf(6)};
  e.reward_chain.end_of_slot_vdf = vdf(7);
  e.proofs.challenge_chain_slot_proof = cc;
  if (icc) e.proofs.infused_challenge_chain_slot_proof = *icc;
  e.proofs.reward_chain_slot_proof = rc;
  return e;
}

// A serialized program: a list of `n` atoms of `atom_len` (< 8192) bytes each.
std::vector<uint8_t> generator_bytes(size_t n, size_t atom_len) {
  std::vector<uint8_t> out;
  out.reserve(n * (atom_len + 3) + 1);
  // Each element is a pair marker 0xff, a two-byte size prefix and the atom. The prefix holds 13
  // bits of length, hence the limit of 8192: for 1000 (0x3e8) it is c3 e8, which makes 1003 bytes
  // per element.
  for (size_t i = 0; i < n; ++i) {
    out.push_back(0xff);
    out.push_back(uint8_t(0xc0 | (atom_len >> 8)));
    out.push_back(uint8_t(atom_len & 0xff));
    out.insert(out.end(), atom_len, uint8_t(i));
  }
  // The empty atom 0x80 closes the list; without it the last pair has no tail and the program is
  // incomplete.
  out.push_back(0x80);
  return out;
}

// A transaction block with a generator of about `generator_len` bytes and a few sub-slots.
FullBlock big_block(size_t generator_len) {
  FullBlock b;
  for (int i = 0; i < 3; ++i) b.finished_sub_slots.push_back(sub_slot(proof(0, 100, true), proof(0, 100, true), proof(1, 200, false)));
  b.reward_chain_block = reward_chain_block();
  b.challenge_chain_sp_proof = proof(0, 100, true);
  b.challenge_chain_ip_proof = proof(0, 100, true);
  b.reward_chain_sp_proof = proof(0, 100, true);
  b.reward_chain_ip_proof = proof(0, 100, true);
  b.infused_challenge_chain_ip_proof = proof(0, 100, true);
  b.foliage.prev_block_hash = filled(0xa1);
  b.foliage.foliage_block_data_signature = bls::Signature::generator();
  b.foliage.foliage_transaction_block_hash = filled(0xa7);
  b.foliage.foliage_transaction_block_signature = bls::EncodedSignature(bls::Signature::generator());
  b.foliage_transaction_block = FoliageTransactionBlock{};
  TransactionsInfo info;
  info.aggregated_signature = bls::Signature::generator();
  for (uint8_t i = 0; i < 40; ++i) info.reward_claims_incorporated.push_back(Coin{filled(i), filled(0xee), i});
  b.transactions_info = std::move(info);
  // The division rounds down to whole elements of 1003 bytes. For 1048576 it gives 1045 elements
  // and, with the closing byte, a generator of 1048136 bytes, so exact checks must use the real
  // size and not `generator_len`.
  b.transactions_generator = Program{Bytes(generator_bytes(generator_len / 1003, 1000))};
  for (uint32_t i = 0; i < 100; ++i) b.transactions_generator_ref_list.push_back(i);
  return b;
}

Buffer wire(const auto& v) {
  auto r = to_bytes(v);
  EXPECT_TRUE(r.ok());
  // ASSERT cannot be used in a function that returns a value, so a failed write is reported by
  // EXPECT and the caller goes on with an empty buffer.
  return r.ok() ? *r : Buffer{};
}

TEST(Blocks, ParsingALargeBlockAllocatesInProportionToItsLength) {
  // Two lengths under the same fixed allowance show that the overhead does not grow with the
  // block.
  for (size_t gen_len : {size_t(1) << 20, size_t(4) << 20}) {
    const FullBlock block = big_block(gen_len);
    const Buffer bytes = wire(block);
    ASSERT_GT(bytes.size(), gen_len - 2000);
    ParseResult<FullBlock> parsed = Err(StreamableError(Kind::UnexpectedEndOfBuffer));
    const Counted c = count_allocations([&] { parsed = from_bytes<FullBlock>(bytes); });
    ASSERT_TRUE(parsed.ok());
    EXPECT_TRUE(*parsed == block);
    // The generator's bytes are copied once, into one allocation of their own size; everything
    // else together is small.
    EXPECT_EQ(c.largest, block.transactions_generator->bytes.size());
    // The allowance is too small for a second copy of the generator: at the smaller length that
    // would add 1048136 bytes, against 65536 allowed beyond the input length.
    EXPECT_LE(c.bytes, bytes.size() + 64 * 1024) << "allocated " << c.bytes << " for " << bytes.size() << " bytes";
    EXPECT_LT(c.calls, 200u);
  }
}

TEST(Blocks, WritingSizesTheOutputOnceAndAgreesWithAppending) {
  static_assert(SizedWritable<FullBlock> && SizedWritable<HeaderBlock> && SizedWritable<UnfinishedBlock> &&
                SizedWritable<SubEpochSegments>);
  const FullBlock block = big_block(size_t(1) << 20);
  Buffer streamed;
  ASSERT_TRUE(Streamable<FullBlock>::stream(block, streamed).ok());
  // The optional starts empty, so the result is constructed inside the counted call.
  std::optional<Result<Buffer, StreamableError>> written;
  const Counted c = count_allocations([&] { written.emplace(to_bytes(block)); });
  ASSERT_TRUE(written->ok());
  EXPECT_EQ(**written, streamed);
  // One allocation of exactly the output's length means the size was known before the first byte
  // was written; a buffer that grew on the way would need more calls.
  EXPECT_EQ(c.calls, 1u);
  EXPECT_EQ(c.bytes, streamed.size());
}

TEST(Blocks, TruncatedLargeBlocksFailWithoutGrowing) {
  const FullBlock block = big_block(size_t(1) << 20);
  const Buffer bytes = wire(block);
  // The cuts run from inside the leading four-byte count to one byte short of the end. 405 is one
  // more than the reference list takes: 4 count bytes plus 100 entries of 4 bytes.
  for (size_t cut : {size_t(3), size_t(100), bytes.size() / 2, bytes.size() - 405, bytes.size() - 1}) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + ptrdiff_t(cut));
    // The initial error differs from the expected one, so a result that was never assigned cannot
    // pass the check below.
    ParseResult<FullBlock> r = Err(StreamableError(Kind::InvalidBoolEncoding));
    const Counted c = count_allocations([&] { r = from_bytes<FullBlock>(part); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), Kind::UnexpectedEndOfBuffer) << cut;
    // The limit follows the truncated length, so the 3-byte cut may allocate at most 65539 bytes
    // although it comes from a block of about 1 MiB.
    EXPECT_LE(c.bytes, part.size() + 64 * 1024) << cut;
  }
}

TEST(Blocks, HugeDeclaredCountsFailAtOnce) {
  // Read as a list count, these four bytes declare 4294967295 elements with no data behind them.
  // The cases that expect zero allocated bytes show that a count alone reserves nothing.
  const std::vector<uint8_t> ff = {0xff, 0xff, 0xff, 0xff};
  {
    ParseResult<FullBlock> r = Err(StreamableError(Kind::InvalidBoolEncoding));
    const Counted c = count_allocations([&] { r = from_bytes<FullBlock>(ff); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), Kind::UnexpectedEndOfBuffer);
    EXPECT_EQ(c.bytes, 0u);
  }
  {
    // One whole sub-slot present after the count, then nothing.
    Buffer in = ff;
    const Buffer one = wire(sub_slot(proof(0, 10, true), std::nullopt, proof(0, 10, true)));
    in.insert(in.end(), one.begin(), one.end());
    ParseResult<HeaderBlock> r = Err(StreamableError(Kind::InvalidBoolEncoding));
    const Counted c = count_allocations([&] { r = from_bytes<HeaderBlock>(in); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), Kind::UnexpectedEndOfBuffer);
    // Room for a few elements is accepted, since one sub-slot really does parse; a reservation
    // based on the declared count would be far larger.
    EXPECT_LE(c.largest, 4 * sizeof(EndOfSubSlotBundle));
  }
  {
    ParseResult<SubEpochSegments> r = Err(StreamableError(Kind::InvalidBoolEncoding));
    const Counted c = count_allocations([&] { r = from_bytes<SubEpochSegments>(ff); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), Kind::UnexpectedEndOfBuffer);
    EXPECT_EQ(c.bytes, 0u);
  }
  {
    // The reference count of an otherwise complete unfinished block.
    UnfinishedBlock u;
    u.foliage.foliage_block_data_signature = bls::Signature::generator();
    u.reward_chain_block.challenge_chain_sp_signature = bls::Signature::generator();
    u.reward_chain_block.reward_chain_sp_signature = bls::Signature::generator();
    Buffer in = wire(u);
    // The reference list of `u` is empty, so its wire form ends in four zero count bytes.
    // Overwriting them declares 4294967295 references with none following.
    std::fill(in.end() - 4, in.end(), uint8_t(0xff));
    ParseResult<UnfinishedBlock> r = Err(StreamableError(Kind::InvalidBoolEncoding));
    const Counted c = count_allocations([&] { r = from_bytes<UnfinishedBlock>(in); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), Kind::UnexpectedEndOfBuffer);
    EXPECT_LE(c.bytes, 4096u);
  }
}

TEST(Blocks, HashesFeedTheDigestWithoutAllocating) {
  const FullBlock block = big_block(64 * 1024);
  const Buffer foliage_bytes = wire(block.foliage);
  Bytes32 header;
  Digest32 whole;
  const Counted c = count_allocations([&] {
    // Both results are written to variables declared outside the lambda, and the expected digests
    // are computed after it, so building wire forms for comparison does not disturb the count.
    header = block.header_hash();
    whole = get_hash(block);
  });
  EXPECT_EQ(c.calls, 0u);
  const Digest32 expected = sha256(foliage_bytes);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), header.data()));
  EXPECT_EQ(whole, sha256(wire(block)));

  UnfinishedBlock u;
  u.reward_chain_block = reward_chain_block().get_unfinished();
  u.foliage = block.foliage;
  Bytes32 partial;
  const Counted p = count_allocations([&] { partial = u.partial_hash(); });
  EXPECT_EQ(p.calls, 0u);
  // The partial hash is the digest of the unfinished reward chain block alone; the foliage set
  // above does not enter into it.
  const Digest32 expected_partial = sha256(wire(u.reward_chain_block));
  EXPECT_TRUE(std::equal(expected_partial.begin(), expected_partial.end(), partial.data()));
}

TEST(Blocks, ComputedMembers) {
  FullBlock b = big_block(2048);
  EXPECT_EQ(b.height(), 4242u);
  EXPECT_EQ(b.weight(), (u128(1) << 100) + 7);
  EXPECT_EQ(b.total_iters(), ~u128(0));
  EXPECT_EQ(b.prev_header_hash(), filled(0xa1));
  EXPECT_TRUE(b.is_transaction_block());
  // The reward chain block still has `is_transaction_block` set to true at this point, so the
  // false result can only come from the missing foliage hash.
  b.foliage.foliage_transaction_block_hash.reset();
  EXPECT_FALSE(b.is_transaction_block()) << "the foliage alone decides";

  HeaderBlock h;
  h.reward_chain_block.height = 0;
  h.foliage = b.foliage;
  const std::string expected = "block " + h.foliage.compute_hash().to_hex() + " sb_height 0 ";
  EXPECT_EQ(h.log_string(), expected);
  // The largest 32-bit height must print as an unsigned number, not as -1.
  h.reward_chain_block.height = 4294967295u;
  EXPECT_EQ(h.log_string(), "block " + h.foliage.compute_hash().to_hex() + " sb_height 4294967295 ");
  EXPECT_FALSE(h.is_transaction_block());
  EXPECT_FALSE(h.first_in_sub_slot());
}

TEST(Blocks, IncludedRewardCoinsAreDeduplicated) {
  FullBlock b;
  EXPECT_TRUE(b.included_reward_coins().empty());
  b.transactions_info = TransactionsInfo{};
  EXPECT_TRUE(b.included_reward_coins().empty());
  // c1 and c2 differ only in the amount, c1 and c3 only in the parent, so comparing fewer fields
  // than the whole coin would merge two of them.
  const Coin c1{filled(1), filled(2), 1}, c2{filled(1), filled(2), 2}, c3{filled(3), filled(2), 1};
  b.transactions_info->reward_claims_incorporated = {c1, c2, c1, c3, c2, c1};
  std::vector<Coin> got = b.included_reward_coins();
  ASSERT_EQ(got.size(), 3u);
  // Counting each coin leaves the order of the result open; the test does not fix one.
  for (const Coin& want : {c1, c2, c3}) EXPECT_EQ(std::count(got.begin(), got.end(), want), 1);
  // Many claims: all distinct ones kept, whatever the keys of this set.
  b.transactions_info->reward_claims_incorporated.clear();
  // The parent hash repeats every 256 coins, but the amount keeps them apart: coins 0 and 256
  // share a parent and have amounts 0 and 256. The second round repeats all 1000, so 2000 claims
  // reduce to 1000.
  for (int round = 0; round < 2; ++round)
    for (uint32_t i = 0; i < 1000; ++i) b.transactions_info->reward_claims_incorporated.push_back(Coin{filled(uint8_t(i)), filled(0), i});
  EXPECT_EQ(b.included_reward_coins().size(), 1000u);
}

TEST(Blocks, CompactnessLooksAtTheChallengeChainProofsInOrder) {
  const VDFProof good = proof(0, 4, true), wt = proof(1, 4, true), unnorm = proof(0, 4, false);
  FullBlock b;
  b.challenge_chain_ip_proof = good;
  // Proofs that would fail the check are placed in the reward chain fields, in the infused ip
  // field and in the sub-slots' reward chain proofs. The block still passes, so those positions
  // are ignored.
  b.reward_chain_sp_proof = wt;
  b.reward_chain_ip_proof = unnorm;
  b.infused_challenge_chain_ip_proof = wt;
  b.finished_sub_slots.push_back(sub_slot(good, std::nullopt, wt));
  b.finished_sub_slots.push_back(sub_slot(good, good, unnorm));
  EXPECT_TRUE(b.is_fully_compactified());
  for (const VDFProof& bad : {wt, unnorm}) {
    FullBlock x = b;
    x.challenge_chain_ip_proof = bad;
    EXPECT_FALSE(x.is_fully_compactified());
    // Starting again from `b` keeps one bad proof per case, so each false result belongs to the
    // field just changed.
    x = b;
    x.challenge_chain_sp_proof = bad;
    EXPECT_FALSE(x.is_fully_compactified());
    x = b;
    x.finished_sub_slots[1].proofs.challenge_chain_slot_proof = bad;
    EXPECT_FALSE(x.is_fully_compactified());
    x = b;
    // This slot had no infused proof and passed; once one is present it must be compact as well.
    x.finished_sub_slots[0].proofs.infused_challenge_chain_slot_proof = bad;
    EXPECT_FALSE(x.is_fully_compactified());
  }
}

}  // namespace
}  // namespace zarn
