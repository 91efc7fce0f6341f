// ProofOfSpace: a plot's proof for a challenge, with the keys it was made for.
#pragma once

#include <cstdint>
#include <optional>

#include "zarn/bls/streamable.h"
#include "zarn/protocol/bytes.h"

namespace zarn {

struct ProofOfSpace {
  Bytes32 challenge;
  std::optional<bls::EncodedPublicKey> pool_public_key;
  std::optional<Bytes32> pool_contract_puzzle_hash;
  bls::EncodedPublicKey plot_public_key;
  uint8_t size = 0;
  Bytes proof;
  ZARN_RECORD(ProofOfSpace, challenge, pool_public_key, pool_contract_puzzle_hash, plot_public_key, size, proof)
};

}  // namespace zarn
