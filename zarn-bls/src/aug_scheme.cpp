/*
 * Signs and verifies messages that carry the 48 compressed bytes of a public key in front, so the
 * signature covers the key as well as the message. Signing runs from sign_augmented, which
 * computes the signer's own public key, through sign_with_prefix_key, which joins key and message,
 * to sign_prepared_message, which hashes to G2 and multiplies by the secret. Verification rebuilds
 * the joined bytes from the key it is given, so it must be given the same prefix key that was
 * signed.
 */
#include "zarn/bls/aug_scheme.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "blst_access.h"

namespace zarn::bls {
namespace {

// pk || message, kept inline for the short messages that dominate and on the heap beyond that.
class AugmentedMessage {
 public:
  AugmentedMessage(const PublicKey& pk, std::span<const uint8_t> message) {
    size_ = PublicKey::kSize + message.size();
    // Messages of up to 208 bytes stay inline (48 + 208 = 256); one of 209 goes to the heap. data_
    // has to be repointed before the key is written through it.
    if (size_ > sizeof inline_) {
      heap_ = std::make_unique<uint8_t[]>(size_);
      data_ = heap_.get();
    }
    pk.to_bytes(data_);
    // An empty span may hold a null pointer, which memcpy must not receive even for zero bytes.
    if (!message.empty()) std::memcpy(data_ + PublicKey::kSize, message.data(), message.size());
  }
  // data_ may point at this object's own inline_, so a memberwise copy would keep pointing into
  // the source.
  AugmentedMessage(const AugmentedMessage&) = delete;
  AugmentedMessage& operator=(const AugmentedMessage&) = delete;

  const uint8_t* data() const noexcept { return data_; }
  size_t size() const noexcept { return size_; }
  std::span<const uint8_t> span() const noexcept { return {data_, size_}; }

 private:
  uint8_t inline_[256];
  uint8_t* data_ = inline_;
  size_t size_ = 0;
  std::unique_ptr<uint8_t[]> heap_;
};

Signature sign_hash(const SecretKey& sk, const Signature& h) noexcept {
  Signature sig;
  blst_sign_pk_in_g1(&raw(sig), &raw(h), &raw(sk));
  return sig;
}

}  // namespace

Signature sign_prepared_message(const SecretKey& sk, std::span<const uint8_t> prepared) noexcept {
  return sign_hash(sk, hash_message_to_g2(prepared));
}

Signature sign_augmented(const SecretKey& sk, std::span<const uint8_t> message) {
  return sign_with_prefix_key(sk, sk.public_key(), message);
}

Signature sign_with_prefix_key(const SecretKey& sk, const PublicKey& prefix, std::span<const uint8_t> message) {
  AugmentedMessage m(prefix, message);
  return sign_prepared_message(sk, m.span());
}

bool verify_augmented(const Signature& sig, const PublicKey& pk, std::span<const uint8_t> message) {
  blst_p1_affine pk_affine = affine(pk);
  blst_p2_affine sig_affine = affine(sig);
  AugmentedMessage m(pk, message);
  // The key is already part of m, so blst's separate augmentation argument stays null.
  return blst_core_verify_pk_in_g1(&pk_affine, &sig_affine, true, m.data(), m.size(), aug_scheme_dst(),
                                   kAugSchemeDstSize, nullptr, 0) == BLST_SUCCESS;
}

bool aggregate_verify_augmented(const Signature& sig, std::span<const PublicKey> pks,
                                std::span<const std::span<const uint8_t>> messages) {
  if (pks.size() != messages.size()) return false;
  if (!sig.is_valid()) return false;
  // With no pairs there is nothing to multiply, so only the default-constructed signature passes.
  if (pks.empty()) return sig == Signature();

  blst_p2_affine sig_affine = affine(sig);
  blst_fp12 sig_gt;
  blst_aggregated_in_g2(&sig_gt, &sig_affine);

  // blst wants the context 8-byte aligned and zero-filled; it keeps a pointer to the static tag.
  const size_t words = (blst_pairing_sizeof() + sizeof(uint64_t) - 1) / sizeof(uint64_t);
  std::unique_ptr<uint64_t[]> storage(new uint64_t[words]());
  auto* ctx = reinterpret_cast<blst_pairing*>(storage.get());
  blst_pairing_init(ctx, true, aug_scheme_dst(), kAugSchemeDstSize);

  size_t longest = 0;
  for (auto m : messages) longest = std::max(longest, m.size());
  // One buffer, sized for the longest message, serves each round. The length passed to blst is the
  // current message's, so bytes left from a longer earlier one are not hashed.
  std::vector<uint8_t> buffer(PublicKey::kSize + longest);

  for (size_t i = 0; i < pks.size(); ++i) {
    const PublicKey& pk = pks[i];
    if (!pk.is_valid()) return false;
    pk.to_bytes(buffer.data());
    if (!messages[i].empty()) std::memcpy(buffer.data() + PublicKey::kSize, messages[i].data(), messages[i].size());
    blst_p1_affine pk_affine = affine(pk);
    if (blst_pairing_aggregate_pk_in_g1(ctx, &pk_affine, nullptr, buffer.data(), PublicKey::kSize + messages[i].size(),
                                        nullptr, 0) != BLST_SUCCESS) {
      return false;
    }
  }
  // blst queues pairs and runs their Miller loops in batches. The commit flushes those still
  // queued, so it must follow the last aggregate and precede the final comparison.
  blst_pairing_commit(ctx);
  return blst_pairing_finalverify(ctx, &sig_gt);
}

}  // namespace zarn::bls
