// Operator throughput: each integer and string family on small and large operands, the small-
// integer path beside the same operator forced onto GMP (operands widened past 8 bytes with
// redundant sign bytes) and beside a GMP-only reference, and the ECDSA and BLS operators beside
// the raw library calls they wrap. Counters: cost units per second (cost/s).
#define OPENSSL_SUPPRESS_DEPRECATED

#include <benchmark/benchmark.h>
#include <blst.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/obj_mac.h>
#include <secp256k1.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "veriz/more_ops.h"
#include "veriz/op_utils.h"
#include "zarn/platform/hex.h"

namespace {

using veriz::Allocator;
using veriz::NodePtr;

// Operators take their arguments as a linked list of atoms in an Allocator, so most benchmarks
// build byte strings and hand them to run_op, which makes the list, times the calls and rolls the
// arena back between them. The raw twins decode the same byte strings inside their loops, because
// an operator starts from bytes on each call. ECDSA inputs are picked from a table of cases, and
// the BLS signature is produced with the operators themselves. A raw check that fails aborts the
// program, so a rejected input is not timed as if it had passed.
struct SecpCase {
  const char* op;
  const char* pubkey;
  const char* digest;
  const char* sig;
  const char* error;
};
// The included rows fill the fields by position, so the order of the fields in SecpCase must not
// change.
const SecpCase kSecpCases[] = {
#include "ops_secp_cases.inc"
};

std::vector<uint8_t> unhex(const std::string& h) {
  auto v = zarn::hex_decode(h);
  // A malformed constant stops the program here instead of reaching an operator as bad input.
  if (!v) std::abort();
  return *v;
}

NodePtr list_of(Allocator& a, const std::vector<std::vector<uint8_t>>& atoms) {
  NodePtr out = veriz::kNil;
  // Builds from the back, since each pair needs its tail first: for {x, y}, y is paired with nil
  // and then x with that, giving (x y). No atoms give nil.
  for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) out = *a.new_pair(*a.new_atom(*it), out);
  return out;
}

// Calls `fn` on the atoms repeatedly, rolling the arena back after each call.
void run_op(benchmark::State& state, veriz::OpFn fn, const std::vector<std::vector<uint8_t>>& atoms) {
  Allocator a;
  NodePtr args = list_of(a, atoms);
  // Taken after the arguments are built, so each rollback drops what the operator allocated and
  // keeps its input.
  veriz::Checkpoint cp = a.checkpoint();
  uint64_t cost = 0;
  for (auto _ : state) {
    // The largest possible cost limit, so the limit does not cut the operator short.
    veriz::EvalResult r = fn(a, args, UINT64_MAX);
    if (!r.ok()) {
      state.SkipWithError(r.error().display().c_str());
      // Google Benchmark needs the loop to be left by hand after SkipWithError.
      break;
    }
    cost = r->cost;
    // The result lives in the arena, so it has to be consumed before the rollback.
    benchmark::DoNotOptimize(r->node);
    a.restore_checkpoint(cp);
  }
  // This counter kind multiplies by the iterations itself, so the cost of one call is enough: cost
  // 1000 over a million iterations in 2 seconds shows as 500 million per second.
  state.counters["cost/s"] = benchmark::Counter(static_cast<double>(cost), benchmark::Counter::kIsIterationInvariantRate);
}

// n-byte operands with the top bit clear, and the same values widened to n + 9 bytes.
std::vector<uint8_t> operand(size_t n, uint8_t seed, bool widen) {
  std::vector<uint8_t> b(n);
  // For seed 3 the bytes start 94, 101, 108. Seed 5 starts with 156 (0x9c), which the mask below
  // turns into 0x1c.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 7 + 1);
  if (n > 0) b[0] &= 0x7F;
  // Leading zeros keep the value only because the top bit was cleared above. Nine of them push
  // even a one-byte operand past 8 bytes.
  if (widen) b.insert(b.begin(), 9, 0x00);
  return b;
}

template <veriz::OpFn Fn>
void BM_int(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  bool widen = state.range(1) != 0;
  std::vector<uint8_t> x = operand(n, 3, widen), y = operand(n, 5, widen);
  // The second operand of a shift is the count, and a random one of many bytes would ask for an
  // enormous shift. It is fixed at 5 and not widened, so with gmp set only x changes.
  if (Fn == veriz::op_ash || Fn == veriz::op_lsh) y = {0x05};
  run_op(state, Fn, {x, y});
}

// Five sizes with and without widening make ten runs per operator. Operands of 32 and 256 bytes
// are past 8 bytes even with gmp at 0, so there the two settings differ only by the extra zeros.
#define INT_ARGS ArgNames({"bytes", "gmp"})->ArgsProduct({{1, 4, 8, 32, 256}, {0, 1}})
BENCHMARK(BM_int<veriz::op_add>)->INT_ARGS;
BENCHMARK(BM_int<veriz::op_subtract>)->INT_ARGS;
BENCHMARK(BM_int<veriz::op_multiply>)->INT_ARGS;
BENCHMARK(BM_int<veriz::op_div>)->INT_ARGS;
BENCHMARK(BM_int<veriz::op_divmod>)->INT_ARGS;
BENCHMARK(BM_int<veriz::op_gr>)->INT_ARGS;
BENCHMARK(BM_int<veriz::op_ash>)->INT_ARGS;
BENCHMARK(BM_int<veriz::op_lsh>)->INT_ARGS;
BENCHMARK(BM_int<veriz::op_logand>)->INT_ARGS;
BENCHMARK(BM_int<veriz::op_logxor>)->INT_ARGS;

// The per-call floor both paths above share: the call through the operator table, the returned
// result and the arena rollback, with an operator that reads and allocates nothing.
[[gnu::noinline]] veriz::EvalResult op_nothing(Allocator&, NodePtr, uint64_t) {
  // With a cost of 1, the cost/s counter of this benchmark is simply calls per second.
  return veriz::CostedNode{1, veriz::kNil};
}
void BM_int_harness_floor(benchmark::State& state) {
  run_op(state, op_nothing, {operand(8, 3, false), operand(8, 5, false)});
}
BENCHMARK(BM_int_harness_floor);

// What an operator costs when every operand goes through GMP: read, add, write the atom.
void BM_add_gmp_reference(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  Allocator a;
  // Both atoms are made before the checkpoint, so they survive each rollback.
  NodePtr x = *a.new_atom(operand(n, 3, false));
  NodePtr y = *a.new_atom(operand(n, 5, false));
  veriz::Checkpoint cp = a.checkpoint();
  for (auto _ : state) {
    veriz::Number sum;
    mpz_t t;
    mpz_init(t);
    auto xb = a.atom(x), yb = a.atom(y);
    // Reads the bytes as one unsigned number, most significant first. That equals the signed value
    // only because operand() clears the top bit.
    mpz_import(t, xb.size(), 1, 1, 1, 0, xb.data());
    // Nothing has been assigned to sum yet, so this relies on a new Number being zero.
    mpz_add(sum.raw(), sum.raw(), t);
    mpz_import(t, yb.size(), 1, 1, 1, 0, yb.data());
    mpz_add(sum.raw(), sum.raw(), t);
    mpz_clear(t);
    benchmark::DoNotOptimize(*a.new_number(sum));
    a.restore_checkpoint(cp);
  }
}
BENCHMARK(BM_add_gmp_reference)->Arg(1)->Arg(4)->Arg(8);

void BM_modpow(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> m = operand(n, 9, false);
  // An odd modulus cannot be zero.
  m.back() |= 1;
  run_op(state, veriz::op_modpow, {operand(n, 3, false), operand(n, 5, false), m});
}
BENCHMARK(BM_modpow)->Arg(8)->Arg(32)->Arg(128);

void BM_sha256(benchmark::State& state) {
  run_op(state, veriz::op_sha256, {operand(static_cast<size_t>(state.range(0)), 1, false)});
}
BENCHMARK(BM_sha256)->Arg(32)->Arg(1024);

void BM_concat(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  // Three operands of n bytes, so the joined atom has 3n: 3072 bytes for n = 1024.
  run_op(state, veriz::op_concat, {operand(n, 1, false), operand(n, 2, false), operand(n, 3, false)});
}
BENCHMARK(BM_concat)->Arg(8)->Arg(1024);

void BM_substr(benchmark::State& state) { run_op(state, veriz::op_substr, {operand(64, 1, false), {0x05}, {0x20}}); }
BENCHMARK(BM_substr);

// ---- ECDSA: the operator and the raw verification of the same key, digest and signature ----

const SecpCase& valid_case(const char* op) {
  // Takes the first row for this operator with an empty error and a key starting with 02, the
  // prefix of a compressed point with even y. The reference stays valid because the table is
  // static.
  for (const SecpCase& c : kSecpCases)
    if (std::string(c.op) == op && *c.error == 0 && c.pubkey[0] == '0' && c.pubkey[1] == '2') return c;
  std::abort();
}

void BM_secp256k1_op(benchmark::State& state) {
  const SecpCase& c = valid_case("op_secp256k1_verify");
  run_op(state, veriz::op_secp256k1_verify, {unhex(c.pubkey), unhex(c.digest), unhex(c.sig)});
}
BENCHMARK(BM_secp256k1_op);

void BM_secp256k1_raw(benchmark::State& state) {
  const SecpCase& c = valid_case("op_secp256k1_verify");
  // Created once outside the loop, so only parsing and verification are timed.
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  auto key = unhex(c.pubkey), digest = unhex(c.digest), sig = unhex(c.sig);
  for (auto _ : state) {
    // Parse and verify, as the operator must for every call.
    secp256k1_pubkey pk;
    secp256k1_ecdsa_signature s;
    // The compact signature and the digest are passed without lengths: the library reads 64 and 32
    // bytes, so the table row must supply that many. It also accepts only signatures with a low s.
    int ok = secp256k1_ec_pubkey_parse(ctx, &pk, key.data(), key.size()) &&
             secp256k1_ecdsa_signature_parse_compact(ctx, &s, sig.data()) &&
             secp256k1_ecdsa_verify(ctx, &s, digest.data(), &pk);
    if (!ok) std::abort();
  }
  secp256k1_context_destroy(ctx);
}
BENCHMARK(BM_secp256k1_raw);

void BM_secp256r1_op(benchmark::State& state) {
  const SecpCase& c = valid_case("op_secp256r1_verify");
  run_op(state, veriz::op_secp256r1_verify, {unhex(c.pubkey), unhex(c.digest), unhex(c.sig)});
}
BENCHMARK(BM_secp256r1_op);

void BM_secp256r1_raw(benchmark::State& state) {
  const SecpCase& c = valid_case("op_secp256r1_verify");
  auto key = unhex(c.pubkey), digest = unhex(c.digest), sig = unhex(c.sig);
  // Building the curve group is kept out of the loop, and each key below is attached to this one.
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  for (auto _ : state) {
    // Decode the key and signature and verify, as the operator must for every call.
    EC_KEY* k = EC_KEY_new();
    EC_KEY_set_group(k, group);
    EC_POINT* p = EC_POINT_new(group);
    EC_POINT_oct2point(group, p, key.data(), key.size(), nullptr);
    EC_KEY_set_public_key(k, p);
    ECDSA_SIG* s = ECDSA_SIG_new();
    // The signature is r and s, 32 bytes each. set0 takes ownership of both numbers, so freeing s
    // below frees them too.
    ECDSA_SIG_set0(s, BN_bin2bn(sig.data(), 32, nullptr), BN_bin2bn(sig.data() + 32, 32, nullptr));
    // The call returns 1 for valid, 0 for invalid and -1 for an error, so comparing with 1 catches
    // both failures.
    if (ECDSA_do_verify(digest.data(), 32, s, k) != 1) std::abort();
    ECDSA_SIG_free(s);
    // The key holds its own copy of the point, so p must be freed separately.
    EC_POINT_free(p);
    EC_KEY_free(k);
  }
  EC_GROUP_free(group);
}
BENCHMARK(BM_secp256r1_raw);

// ---- BLS ----

const char* const kG1 =
    "97f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6bb";
// Differs from kG1 only in the first byte, 97 against b7. That is bit 0x20, the sign of y in the
// compressed form, so this is the same x with y negated.
const char* const kG1Neg =
    "b7f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6bb";
const char* const kG2 =
    "93e02b6052719f607dacd3a088274f65596bd0d09920b61ab5da61bbdc7f5049334cf11213945d57e5ac7d055d042b7e"
    "024aa2b2f08f0a91260805272dc51051c6e47ad4fa403b02b4510b647ae3d1770bac0326a805bbefd48056c8c121bdb8";

void BM_pairing_identity_op(benchmark::State& state) {
  // The arguments alternate G1 and G2 points. Pairing a point and its negation with the same G2
  // point gives two values whose product is one, so the identity holds.
  run_op(state, veriz::op_bls_pairing_identity, {unhex(kG1), unhex(kG2), unhex(kG1Neg), unhex(kG2)});
}
BENCHMARK(BM_pairing_identity_op);

void BM_pairing_identity_raw(benchmark::State& state) {
  auto p = unhex(kG1), np = unhex(kG1Neg), q = unhex(kG2);
  for (auto _ : state) {
    // Decode with the subgroup checks, two Miller loops, one final exponentiation.
    blst_p1_affine pa, npa;
    blst_p2_affine qa;
    blst_p1_uncompress(&pa, p.data());
    blst_p1_uncompress(&npa, np.data());
    blst_p2_uncompress(&qa, q.data());
    blst_p2_affine qb;
    // The same G2 bytes are decoded again because the operator receives them as two separate
    // atoms.
    blst_p2_uncompress(&qb, q.data());
    bool in = blst_p1_affine_in_g1(&pa) && blst_p1_affine_in_g1(&npa) && blst_p2_affine_in_g2(&qa) &&
              blst_p2_affine_in_g2(&qb);
    blst_fp12 f, g, out;
    blst_miller_loop(&f, &qa, &pa);
    blst_miller_loop(&g, &qb, &npa);
    // Multiplying the Miller loop results first lets one final exponentiation serve both pairs.
    blst_fp12_mul(&f, &f, &g);
    blst_final_exp(&out, &f);
    if (!in || !blst_fp12_is_one(&out)) std::abort();
  }
}
BENCHMARK(BM_pairing_identity_raw);

struct Signed {
  std::vector<uint8_t> pk, msg, sig;
};

Signed make_signature() {
  Allocator a;
  // Runs one operator and copies the resulting atom out, because the arena is local and goes away
  // when make_signature returns.
  auto call = [&](veriz::OpFn fn, std::vector<std::vector<uint8_t>> args) {
    auto r = fn(a, list_of(a, args), UINT64_MAX);
    if (!r.ok()) std::abort();
    auto b = a.atom(r->node);
    return std::vector<uint8_t>(b.begin(), b.end());
  };
  std::vector<uint8_t> sk = unhex("1234567890abcdef1234567890abcdef");
  Signed s;
  s.pk = call(veriz::op_pubkey_for_exp, {sk});
  s.msg = std::vector<uint8_t>(32, 0x42);
  std::vector<uint8_t> aug = s.pk;
  aug.insert(aug.end(), s.msg.begin(), s.msg.end());
  // The inner call maps key and message to a G2 point, and the outer one multiplies it by the
  // secret key, which is the signature.
  s.sig = call(veriz::op_g2_multiply, {call(veriz::op_g2_map, {aug}), sk});
  return s;
}

void BM_bls_verify_op(benchmark::State& state) {
  Signed s = make_signature();
  run_op(state, veriz::op_bls_verify, {s.sig, s.pk, s.msg});
}
BENCHMARK(BM_bls_verify_op);

void BM_bls_verify_raw(benchmark::State& state) {
  Signed s = make_signature();
  // The terminating zero is not part of the tag, hence sizeof(kDst) - 1 below. The tag must equal
  // the one op_g2_map hashes with, or the verification aborts.
  static const char kDst[] = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_";
  for (auto _ : state) {
    blst_p1_affine pk;
    blst_p2_affine sig;
    blst_p1_uncompress(&pk, s.pk.data());
    blst_p2_uncompress(&sig, s.sig.data());
    bool in = blst_p1_affine_in_g1(&pk) && blst_p2_affine_in_g2(&sig);
    // Here the key goes in as blst's augmentation, which is hashed ahead of the message, giving
    // the same bytes as aug in make_signature.
    BLST_ERROR e = blst_core_verify_pk_in_g1(&pk, &sig, true, s.msg.data(), s.msg.size(),
                                             reinterpret_cast<const uint8_t*>(kDst), sizeof(kDst) - 1, s.pk.data(),
                                             s.pk.size());
    if (!in || e != BLST_SUCCESS) std::abort();
  }
}
BENCHMARK(BM_bls_verify_raw);

void BM_g1_map(benchmark::State& state) { run_op(state, veriz::op_g1_map, {std::vector<uint8_t>(32, 1)}); }
BENCHMARK(BM_g1_map);
void BM_g1_multiply(benchmark::State& state) {
  run_op(state, veriz::op_g1_multiply, {unhex(kG1), std::vector<uint8_t>(32, 0x33)});
}
BENCHMARK(BM_g1_multiply);
// Adds a point to its negation, so the sum is the point at infinity and not an ordinary point.
void BM_point_add(benchmark::State& state) { run_op(state, veriz::op_point_add, {unhex(kG1), unhex(kG1Neg)}); }
BENCHMARK(BM_point_add);

}  // namespace

BENCHMARK_MAIN();
