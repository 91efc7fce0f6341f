// zarn-bls operations, each beside the raw blst call sequence on the same inputs (the "Raw"
// twin). The ratio of the two is the wrapper's overhead; report both times.
#include <benchmark/benchmark.h>
#include <blst.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "blst_access.h"
#include "zarn/bls/aug_scheme.h"
#include "zarn/bls/gtelement.h"
#include "zarn/bls/public_key.h"
#include "zarn/bls/secret_key.h"
#include "zarn/bls/signature.h"

namespace {

using namespace zarn::bls;

// Each pair of benchmarks runs a library call and then the blst sequence with the same result on
// the same data, where raw() reaches the blst value inside a library object. The data comes from
// keys(), which builds its key sets once and shares them, so the setup stays outside the timed
// loops. Results go through DoNotOptimize to keep the work from being removed, but a verification
// that returns false is not reported.
const uint8_t* dst() { return aug_scheme_dst(); }
constexpr size_t kMsgSize = 32;

// Entry i of sks, pks, msgs and msg_spans belongs together, and aggregate is the sum of the
// signatures over all of these entries. The spans view bytes owned by msgs, so a copied Keys would
// still point into the original.
struct Keys {
  std::vector<SecretKey> sks;
  std::vector<PublicKey> pks;
  std::vector<std::vector<uint8_t>> msgs;
  std::vector<std::span<const uint8_t>> msg_spans;
  Signature aggregate;

  explicit Keys(size_t n) {
    for (size_t i = 0; i < n; ++i) {
      std::vector<uint8_t> seed(32, uint8_t(i));
      // The fill byte repeats after 256 keys, so the high part of i goes into the first byte. Key
      // 256 has fill 0 like key 0, but starts with 1, and the seeds stay distinct up to the
      // thousand used here.
      seed[0] = uint8_t(i >> 8);
      sks.push_back(SecretKey::from_seed(seed));
      // Keys as a caller holds them after decoding: affine-backed points with Z = 1.
      pks.push_back(*PublicKey::from_bytes(sks.back().public_key().to_bytes()));
      // Multiplying by 3 modulo 256 gives each i below 256 its own fill, and the byte at index 1
      // separates the later rounds: messages 0 and 256 are both filled with 0 but differ there.
      std::vector<uint8_t> m(kMsgSize, uint8_t(i * 3));
      m[1] = uint8_t(i >> 8);
      msgs.push_back(m);
      aggregate.add_assign(sign_augmented(sks.back(), msgs.back()));
    }
    // Adding leaves the sum in projective form. The round trip through bytes brings it to Z = 1,
    // the form the keys have.
    aggregate = *Signature::from_bytes(aggregate.to_bytes());
    // Done in a second pass, when msgs has its final size. The messages must not be changed or
    // resized after this.
    for (const auto& m : msgs) msg_spans.emplace_back(m);
  }
};

const Keys& keys(size_t n) {
  // The first call builds all three sets, whatever n is. The cost falls before the caller's timed
  // loop.
  static Keys one(1), hundred(100), thousand(1000);
  return n == 1 ? one : n == 100 ? hundred : thousand;
}

void BM_Verify(benchmark::State& state) {
  const Keys& k = keys(1);
  for (auto _ : state) benchmark::DoNotOptimize(verify_augmented(k.aggregate, k.pks[0], k.msgs[0]));
}

void BM_VerifyRaw(benchmark::State& state) {
  const Keys& k = keys(1);
  const blst_p1& pk = raw(k.pks[0]);
  const blst_p2& sig = raw(k.aggregate);
  const std::vector<uint8_t>& msg = k.msgs[0];
  for (auto _ : state) {
    blst_p1_affine pk_aff;
    blst_p2_affine sig_aff;
    blst_p1_to_affine(&pk_aff, &pk);
    blst_p2_to_affine(&sig_aff, &sig);
    // The augmented message is the 48-byte compressed key followed by the 32-byte message, 80
    // bytes in all.
    uint8_t aug[48 + kMsgSize];
    blst_p1_compress(aug, &pk);
    std::memcpy(aug + 48, msg.data(), msg.size());
    // The key is already part of the hashed bytes, so blst's separate augmentation argument stays
    // empty. Passing the key there as well would hash it twice.
    benchmark::DoNotOptimize(
        blst_core_verify_pk_in_g1(&pk_aff, &sig_aff, true, aug, sizeof aug, dst(), kAugSchemeDstSize, nullptr, 0));
  }
}

void BM_AggregateVerify(benchmark::State& state) {
  const Keys& k = keys(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(aggregate_verify_augmented(k.aggregate, k.pks, k.msg_spans));
}

void BM_AggregateVerifyRaw(benchmark::State& state) {
  const Keys& k = keys(size_t(state.range(0)));
  // Rounds the byte size up to whole 64-bit words, so 17 bytes would take 3 words. Allocating
  // words also gives the context its alignment.
  const size_t ctx_words = (blst_pairing_sizeof() + 7) / 8;
  for (auto _ : state) {
    const blst_p2* sig = &raw(k.aggregate);
    bool ok = blst_p2_in_g2(sig);
    blst_p2_affine sig_aff;
    blst_p2_to_affine(&sig_aff, sig);
    blst_fp12 gt;
    // Turns the signature into its own pairing value once. The final check compares the product of
    // all key and message pairs with it.
    blst_aggregated_in_g2(&gt, &sig_aff);
    // A new zeroed context for each iteration, so its allocation is part of the measured time.
    std::unique_ptr<uint64_t[]> storage(new uint64_t[ctx_words]());
    auto* ctx = reinterpret_cast<blst_pairing*>(storage.get());
    blst_pairing_init(ctx, true, dst(), kAugSchemeDstSize);
    uint8_t aug[48 + kMsgSize];
    for (size_t i = 0; ok && i < k.pks.size(); ++i) {
      const blst_p1* pk = &raw(k.pks[i]);
      if (!blst_p1_in_g1(pk)) ok = false;
      blst_p1_compress(aug, pk);
      std::memcpy(aug + 48, k.msgs[i].data(), kMsgSize);
      blst_p1_affine pk_aff;
      blst_p1_to_affine(&pk_aff, pk);
      // The signature argument is null because the aggregate enters only through gt. Once ok is
      // false the pair is skipped, and the loop ends at its next test.
      ok = ok && blst_pairing_aggregate_pk_in_g1(ctx, &pk_aff, nullptr, aug, sizeof aug, nullptr, 0) == BLST_SUCCESS;
    }
    // Must come before the final verification, since it finishes the pairs still pending in the
    // context.
    blst_pairing_commit(ctx);
    benchmark::DoNotOptimize(ok && blst_pairing_finalverify(ctx, &gt));
  }
}

void BM_Sign(benchmark::State& state) {
  const Keys& k = keys(1);
  for (auto _ : state) benchmark::DoNotOptimize(sign_augmented(k.sks[0], k.msgs[0]));
}

void BM_SignRaw(benchmark::State& state) {
  const Keys& k = keys(1);
  const blst_scalar& sk = raw(k.sks[0]);
  for (auto _ : state) {
    // The signer holds only the secret key, so the public key that prefixes the message is
    // computed again for each signature.
    blst_p1 pk;
    blst_sk_to_pk_in_g1(&pk, &sk);
    uint8_t aug[48 + kMsgSize];
    blst_p1_compress(aug, &pk);
    std::memcpy(aug + 48, k.msgs[0].data(), kMsgSize);
    blst_p2 h, sig;
    blst_hash_to_g2(&h, aug, sizeof aug, dst(), kAugSchemeDstSize, nullptr, 0);
    blst_sign_pk_in_g1(&sig, &h, &sk);
    benchmark::DoNotOptimize(sig);
  }
}

void BM_G1FromBytes(benchmark::State& state) {
  const PublicKey::Bytes b = keys(1).pks[0].to_bytes();
  for (auto _ : state) benchmark::DoNotOptimize(PublicKey::from_bytes(b));
}

void BM_G1FromBytesRaw(benchmark::State& state) {
  const PublicKey::Bytes b = keys(1).pks[0].to_bytes();
  for (auto _ : state) {
    blst_p1_affine a;
    blst_p1 p;
    // Decompression proves only that the point is on the curve. The subgroup check below is a
    // separate step, and is skipped when decoding has failed.
    bool ok = blst_p1_uncompress(&a, b.data()) == BLST_SUCCESS;
    blst_p1_from_affine(&p, &a);
    ok = ok && blst_p1_in_g1(&p);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(p);
  }
}

void BM_G2FromBytes(benchmark::State& state) {
  const Signature::Bytes b = keys(1).aggregate.to_bytes();
  for (auto _ : state) benchmark::DoNotOptimize(Signature::from_bytes(b));
}

void BM_G2FromBytesRaw(benchmark::State& state) {
  const Signature::Bytes b = keys(1).aggregate.to_bytes();
  for (auto _ : state) {
    blst_p2_affine a;
    blst_p2 p;
    bool ok = blst_p2_uncompress(&a, b.data()) == BLST_SUCCESS;
    blst_p2_from_affine(&p, &a);
    ok = ok && blst_p2_in_g2(&p);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(p);
  }
}

void BM_KeyGen(benchmark::State& state) {
  // 32 bytes is the shortest seed blst's key generation accepts.
  const std::vector<uint8_t> seed(32, 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(SecretKey::from_seed(seed));
}

void BM_KeyGenRaw(benchmark::State& state) {
  const std::vector<uint8_t> seed(32, 0x42);
  for (auto _ : state) {
    blst_scalar sk;
    blst_keygen_v3(&sk, seed.data(), seed.size(), nullptr, 0);
    benchmark::DoNotOptimize(sk);
  }
}

void BM_DeriveChildSk(benchmark::State& state) {
  const SecretKey& sk = keys(1).sks[0];
  uint32_t index = 0;
  // The index advances each time, so no two neighbouring iterations derive the same child. It
  // wraps to 0 after the largest 32-bit value.
  for (auto _ : state) benchmark::DoNotOptimize(sk.derive_hardened(index++));
}

// blst's own EIP-2333 child derivation: the same Lamport work with the newer KeyGen (which this
// scheme does not use), the nearest raw sequence blst has.
void BM_DeriveChildSkRaw(benchmark::State& state) {
  const blst_scalar& sk = raw(keys(1).sks[0]);
  uint32_t index = 0;
  for (auto _ : state) {
    blst_scalar child;
    blst_derive_child_eip2333(&child, &sk, index++);
    benchmark::DoNotOptimize(child);
  }
}

void BM_DeriveChildSkUnhardened(benchmark::State& state) {
  const SecretKey& sk = keys(1).sks[0];
  uint32_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(sk.derive_unhardened(index++));
}

void BM_Pairing(benchmark::State& state) {
  const PublicKey& pk = keys(1).pks[0];
  const Signature& sig = keys(1).aggregate;
  for (auto _ : state) benchmark::DoNotOptimize(GTElement::pairing(pk, sig));
}

}  // namespace

BENCHMARK(BM_Verify);
BENCHMARK(BM_VerifyRaw);
// The sizes must match the sets in keys(): any value other than 1 or 100 gets the thousand-key
// set, so Arg(500) would time 1000 keys under the wrong label.
BENCHMARK(BM_AggregateVerify)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggregateVerifyRaw)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sign);
BENCHMARK(BM_SignRaw);
BENCHMARK(BM_G1FromBytes);
BENCHMARK(BM_G1FromBytesRaw);
BENCHMARK(BM_G2FromBytes);
BENCHMARK(BM_G2FromBytesRaw);
BENCHMARK(BM_KeyGen);
BENCHMARK(BM_KeyGenRaw);
BENCHMARK(BM_DeriveChildSk);
BENCHMARK(BM_DeriveChildSkRaw);
BENCHMARK(BM_DeriveChildSkUnhardened);
BENCHMARK(BM_Pairing);

BENCHMARK_MAIN();
