// The chain components natively: the block header hash (Foliage::compute_hash) against the digest
// of the wire form, and without allocating; get_unfinished; the wire-form relations between the
// records; deep copies; untrusted counts. This binary replaces the global operator new to count
// what a call allocates.
#include <gtest/gtest.h>

#include <vector>

#include "zarn/protocol/foliage.h"
#include "zarn/protocol/reward_chain_block.h"
#include "zarn/protocol/slots.h"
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

// A point whose projective Z is not one, so writing it needs the affine conversion.
bls::Signature doubled_generator() { return bls::Signature::generator() + bls::Signature::generator(); }

ProofOfSpace proof_of_space() {
  ProofOfSpace p;
  p.challenge = filled(0x11);
  p.pool_public_key = bls::PublicKey::generator();
  p.plot_public_key = bls::PublicKey::generator();
  p.size = 32;
  p.proof = Bytes{1, 2, 3, 4, 5, 6, 7, 8};
  return p;
}

RewardChainBlock full_block() {
  RewardChainBlock b;
  b.weight = (u128(1) << 100) + 7;
  b.height = 4242;
  b.total_iters = ~u128(0);
  b.signage_point_index = 9;
  b.pos_ss_cc_challenge_hash = filled(0x22);
  b.proof_of_space = proof_of_space();
  b.challenge_chain_sp_vdf = vdf(1);
  b.challenge_chain_sp_signature = bls::Signature::generator();
  b.challenge_chain_ip_vdf = vdf(2);
  b.reward_chain_sp_vdf = vdf(3);
  b.reward_chain_sp_signature = doubled_generator();
  b.reward_chain_ip_vdf = vdf(4);
  b.infused_challenge_chain_ip_vdf = vdf(5);
  b.is_transaction_block = true;
  return b;
}

Buffer wire(const auto& v) {
  auto r = to_bytes(v);
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : Buffer{};
}
void append(Buffer& out, const Buffer& part) { out.insert(out.end(), part.begin(), part.end()); }

Foliage foliage(bool pool_signature, bool tx_hash, bool tx_signature) {
  Foliage f;
  f.prev_block_hash = filled(0xa1);
  f.reward_block_hash = filled(0xa2);
  f.foliage_block_data.unfinished_reward_block_hash = filled(0xa3);
  f.foliage_block_data.pool_target = PoolTarget{filled(0xa4), 0xFFFFFFFFu};
  if (pool_signature) f.foliage_block_data.pool_signature = bls::EncodedSignature(doubled_generator());
  f.foliage_block_data.farmer_reward_puzzle_hash = filled(0xa5);
  f.foliage_block_data.extension_data = filled(0xa6);
  f.foliage_block_data_signature = bls::Signature::generator();
  if (tx_hash) f.foliage_transaction_block_hash = filled(0xa7);
  if (tx_signature) f.foliage_transaction_block_signature = bls::EncodedSignature();
  return f;
}

TEST(ChainComponents, HeaderHashIsTheDigestOfTheWireFormAndAllocatesNothing) {
  for (int mask = 0; mask < 8; ++mask) {
    const Foliage f = foliage(mask & 1, mask & 2, mask & 4);
    const Buffer bytes = wire(f);
    EXPECT_EQ(bytes.size(), 295u + (mask & 1 ? 96 : 0) + (mask & 2 ? 32 : 0) + (mask & 4 ? 96 : 0)) << mask;
    const Digest32 expected = sha256(bytes);
    Bytes32 header_hash;
    const Counted c = count_allocations([&] { header_hash = f.compute_hash(); });
    EXPECT_EQ(c.calls, 0u) << "compute_hash must feed the digest, not build the bytes";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), header_hash.data())) << mask;
    EXPECT_EQ(get_hash(f), expected);
  }
  // Any change to a signature or an option changes the header hash.
  Foliage f = foliage(false, false, false);
  const Bytes32 before = f.compute_hash();
  f.foliage_transaction_block_hash = Bytes32{};
  EXPECT_NE(f.compute_hash(), before);
  f = foliage(false, false, false);
  f.foliage_block_data_signature = doubled_generator();
  EXPECT_NE(f.compute_hash(), before);
}

TEST(ChainComponents, GetUnfinishedCopiesTheEightSharedFields) {
  const RewardChainBlock b = full_block();
  const RewardChainBlockUnfinished u = b.get_unfinished();
  RewardChainBlockUnfinished expected;
  expected.total_iters = ~u128(0);
  expected.signage_point_index = 9;
  expected.pos_ss_cc_challenge_hash = filled(0x22);
  expected.proof_of_space = proof_of_space();
  expected.challenge_chain_sp_vdf = vdf(1);
  expected.challenge_chain_sp_signature = bls::Signature::generator();
  expected.reward_chain_sp_vdf = vdf(3);
  expected.reward_chain_sp_signature = doubled_generator();
  EXPECT_TRUE(u == expected);
  EXPECT_EQ(wire(u), wire(expected));
  // The proof bytes are a copy, not shared with the block.
  EXPECT_NE(u.proof_of_space.proof.data(), b.proof_of_space.proof.data());

  // The dropped fields do not matter.
  RewardChainBlock other = b;
  other.weight = 0;
  other.height = 0;
  other.challenge_chain_ip_vdf = vdf(9);
  other.reward_chain_ip_vdf = vdf(9);
  other.infused_challenge_chain_ip_vdf.reset();
  other.is_transaction_block = false;
  EXPECT_FALSE(other == b);
  EXPECT_TRUE(other.get_unfinished() == u);
  EXPECT_EQ(get_hash(other.get_unfinished()), get_hash(u));
}

TEST(ChainComponents, RecordsShareWireStretches) {
  const RewardChainBlock b = full_block();
  const Buffer block = wire(b);
  // ChallengeBlockInfo: fields 6-9 of the block, right after pos_ss_cc_challenge_hash (offset 69).
  const ChallengeBlockInfo info{b.proof_of_space, b.challenge_chain_sp_vdf, b.challenge_chain_sp_signature,
                                b.challenge_chain_ip_vdf};
  const Buffer info_bytes = wire(info);
  ASSERT_GE(block.size(), 69 + info_bytes.size());
  EXPECT_TRUE(std::equal(info_bytes.begin(), info_bytes.end(), block.begin() + 69));
  // The unfinished record: the block's bytes without weight, height and the dropped fields.
  Buffer unfinished(block.begin() + 20, block.begin() + 69 + wire(b.proof_of_space).size() + 141 + 96);
  append(unfinished, Buffer(block.begin() + ptrdiff_t(69 + info_bytes.size()),
                            block.begin() + ptrdiff_t(69 + info_bytes.size() + 141 + 96)));
  EXPECT_EQ(wire(b.get_unfinished()), unfinished);

  // InfusedChallengeChainSubSlot is its VDFInfo in every native form.
  const InfusedChallengeChainSubSlot icc{vdf(7)};
  EXPECT_EQ(wire(icc), wire(vdf(7)));
  EXPECT_EQ(get_hash(icc), get_hash(vdf(7)));
  EXPECT_EQ(python_hash(icc), python_hash(vdf(7)));
}

TEST(ChainComponents, CopiesOwnTheirBytes) {
  const RewardChainBlock b = full_block();
  const RewardChainBlock copy = b;
  EXPECT_TRUE(copy == b);
  EXPECT_NE(copy.proof_of_space.proof.data(), b.proof_of_space.proof.data());

  SubSlotProofs p;
  p.challenge_chain_slot_proof = VDFProof{0, Bytes{1, 2}, true};
  p.infused_challenge_chain_slot_proof = VDFProof{1, Bytes{3}, false};
  p.reward_chain_slot_proof = VDFProof{2, Bytes{4, 5, 6}, true};
  const SubSlotProofs q = p;
  EXPECT_TRUE(q == p);
  EXPECT_NE(q.infused_challenge_chain_slot_proof->witness.data(), p.infused_challenge_chain_slot_proof->witness.data());
  EXPECT_NE(q.reward_chain_slot_proof.witness.data(), p.reward_chain_slot_proof.witness.data());
}

TEST(ChainComponents, UntrustedCountsReserveNothing) {
  // TransactionsInfo with a coin count of 2^32-1 and no coins after it.
  Buffer bytes(32 + 32, 0);
  const auto identity = bls::Signature().to_bytes();
  bytes.insert(bytes.end(), identity.begin(), identity.end());
  bytes.insert(bytes.end(), 16, 0);
  bytes.insert(bytes.end(), {0xff, 0xff, 0xff, 0xff});
  ASSERT_EQ(bytes.size(), 180u);
  ParseResult<TransactionsInfo> r = from_bytes<TransactionsInfo>(bytes);
  const Counted c = count_allocations([&] { r = from_bytes<TransactionsInfo>(bytes); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Kind::UnexpectedEndOfBuffer);
  EXPECT_LE(c.largest, 256u);

  // A witness length of 2^32-1 with nothing after it.
  const Buffer proofs = {0, 0xff, 0xff, 0xff, 0xff};
  const Counted d = count_allocations([&] { EXPECT_FALSE(from_bytes<SubSlotProofs>(proofs).ok()); });
  EXPECT_LE(d.largest, 256u);
}

TEST(ChainComponents, ParseErrorsOfTheNestedFields) {
  Buffer block = wire(full_block());
  // The last byte is the transaction-block flag.
  block.back() = 2;
  auto r = from_bytes<RewardChainBlock>(block);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Kind::InvalidBoolEncoding);
  // The flag before infused_challenge_chain_ip_vdf sits 141 + 1 bytes before the end.
  block.back() = 1;
  block[block.size() - 142] = 2;
  r = from_bytes<RewardChainBlock>(block);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Kind::InvalidOptionalEncoding);
}

}  // namespace
}  // namespace zarn
