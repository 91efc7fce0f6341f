// Values shared by the block and chain benchmarks: a reward chain block as a transaction block
// carries it, made of the tests' hashes and VDF infos (zarn-protocol/tests/chain_fixtures.h), and
// the floor that every benchmark reading points is held against (blst's own decompression and
// subgroup check of the same bytes).
#pragma once

#include <benchmark/benchmark.h>
#include <blst.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "chain_fixtures.h"
#include "zarn/bls/public_key.h"
#include "zarn/bls/signature.h"
#include "zarn/protocol/reward_chain_block.h"

namespace zarn::bench {

// Recognisable hashes and VDF infos, as the chain and block tests make them.
using test::filled;
using test::vdf;

// Every field set; the proof of space holds both keys, and the two signage point signatures.
inline RewardChainBlock reward_chain_block(const bls::PublicKey& pool_key, const bls::PublicKey& plot_key,
                                           const bls::Signature& cc_sp_signature,
                                           const bls::Signature& rc_sp_signature) {
  RewardChainBlock r;
  r.weight = u128(1) << 70;
  r.height = 5000000;
  r.total_iters = u128(1) << 66;
  r.signage_point_index = 17;
  r.pos_ss_cc_challenge_hash = filled(0x40);
  r.proof_of_space.challenge = filled(0x41);
  r.proof_of_space.pool_public_key = pool_key;
  r.proof_of_space.plot_public_key = plot_key;
  r.proof_of_space.size = 32;
  r.proof_of_space.proof = Bytes(std::vector<uint8_t>(256, 0x42));
  r.challenge_chain_sp_vdf = vdf(50);
  r.challenge_chain_sp_signature = cc_sp_signature;
  r.challenge_chain_ip_vdf = vdf(51);
  r.reward_chain_sp_vdf = vdf(52);
  r.reward_chain_sp_signature = rc_sp_signature;
  r.reward_chain_ip_vdf = vdf(53);
  r.infused_challenge_chain_ip_vdf = vdf(54);
  r.is_transaction_block = true;
  return r;
}

// The floor of reading points: each compressed point decompressed and checked with blst directly.
inline bool check_points_raw(std::span<const bls::PublicKey::Bytes> g1, std::span<const bls::Signature::Bytes> g2) {
  bool ok = true;
  for (const auto& b : g1) {
    blst_p1_affine a;
    blst_p1 p;
    ok &= blst_p1_uncompress(&a, b.data()) == BLST_SUCCESS;
    blst_p1_from_affine(&p, &a);
    ok &= blst_p1_in_g1(&p);
    benchmark::DoNotOptimize(p);
  }
  for (const auto& b : g2) {
    blst_p2_affine a;
    blst_p2 p;
    ok &= blst_p2_uncompress(&a, b.data()) == BLST_SUCCESS;
    blst_p2_from_affine(&p, &a);
    ok &= blst_p2_in_g2(&p);
    benchmark::DoNotOptimize(p);
  }
  return ok;
}

}  // namespace zarn::bench
