// The foliage of a block: its transaction-block record, block data, the foliage itself (whose
// content hash is the block header hash) and the transactions info. Optional signatures are held on
// the heap (OptionBox): an absent one costs a pointer, not a point.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zarn/bls/streamable.h"
#include "zarn/protocol/coin.h"
#include "zarn/protocol/pool_target.h"

namespace zarn {

struct FoliageTransactionBlock {
  Bytes32 prev_transaction_block_hash;
  uint64_t timestamp = 0;
  Bytes32 filter_hash;
  Bytes32 additions_root;
  Bytes32 removals_root;
  Bytes32 transactions_info_hash;
  ZARN_RECORD(FoliageTransactionBlock, prev_transaction_block_hash, timestamp, filter_hash, additions_root,
              removals_root, transactions_info_hash)
};

struct FoliageBlockData {
  Bytes32 unfinished_reward_block_hash;
  PoolTarget pool_target;
  OptionBox<bls::EncodedSignature> pool_signature;
  Bytes32 farmer_reward_puzzle_hash;
  Bytes32 extension_data;
  ZARN_RECORD(FoliageBlockData, unfinished_reward_block_hash, pool_target, pool_signature, farmer_reward_puzzle_hash,
              extension_data)
};

struct Foliage {
  Bytes32 prev_block_hash;
  Bytes32 reward_block_hash;
  FoliageBlockData foliage_block_data;
  bls::EncodedSignature foliage_block_data_signature;
  std::optional<Bytes32> foliage_transaction_block_hash;
  OptionBox<bls::EncodedSignature> foliage_transaction_block_signature;
  ZARN_RECORD(Foliage, prev_block_hash, reward_block_hash, foliage_block_data, foliage_block_data_signature,
              foliage_transaction_block_hash, foliage_transaction_block_signature)

  // The block header hash: SHA-256 of the wire form, fed to the digest field by field.
  Bytes32 compute_hash() const noexcept;
};

struct TransactionsInfo {
  Bytes32 generator_root;
  Bytes32 generator_refs_root;
  bls::EncodedSignature aggregated_signature;
  uint64_t fees = 0;
  uint64_t cost = 0;
  std::vector<Coin> reward_claims_incorporated;
  ZARN_RECORD(TransactionsInfo, generator_root, generator_refs_root, aggregated_signature, fees, cost,
              reward_claims_incorporated)
};

}  // namespace zarn
