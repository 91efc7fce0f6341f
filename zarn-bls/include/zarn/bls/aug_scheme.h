// The message-augmentation BLS scheme (ciphersuite BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_):
// public keys in G1, signatures in G2, every message prefixed with the signer's 48-byte public
// key and hashed to G2 under the scheme's tag. Verification answers false for every bad input and
// never fails otherwise.
#pragma once

#include <cstdint>
#include <span>

#include "zarn/bls/public_key.h"
#include "zarn/bls/secret_key.h"
#include "zarn/bls/signature.h"

namespace zarn::bls {

// sk * H(pk || message), pk the signer's own public key.
Signature sign_augmented(const SecretKey& sk, std::span<const uint8_t> message);
// sk * H(prepared): the caller has already put a key in front of the message.
Signature sign_prepared_message(const SecretKey& sk, std::span<const uint8_t> prepared) noexcept;
// sk * H(prefix || message): signing with another key's augmentation (prefix == sk's own public
// key gives sign_augmented).
Signature sign_with_prefix_key(const SecretKey& sk, const PublicKey& prefix, std::span<const uint8_t> message);

// blst's core verification of pk || message: false for an identity key, a key outside G1, a
// signature outside G2, or a mismatch. An identity signature is left out of the pairing product.
bool verify_augmented(const Signature& sig, const PublicKey& pk, std::span<const uint8_t> message);

// Aggregate verification of (pks[i], messages[i]) pairs against one signature, in this order:
// a signature outside G2 gives false; an empty list gives whether sig is the identity; then each
// pair, in list order, gives false for a key outside G1 or an identity key; last, one final
// exponentiation decides. Lists of different lengths give false (callers report that mismatch
// themselves before calling).
bool aggregate_verify_augmented(const Signature& sig, std::span<const PublicKey> pks,
                                std::span<const std::span<const uint8_t>> messages);

}  // namespace zarn::bls
