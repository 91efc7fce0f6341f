// ECDSA verification of prehashed 32-byte digests: secp256k1 through libsecp256k1, P-256 through
// libcrypto. Key forms and signature ranges are checked here before either library sees them,
// since each library accepts a different superset (hybrid 06/07 keys, r or s of 0, high s).
#define OPENSSL_SUPPRESS_DEPRECATED  // the EC_KEY verifier is the cheapest prehashed path in libcrypto 3

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <secp256k1.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>

#include "veriz/more_ops.h"
#include "veriz/op_utils.h"

namespace veriz {
namespace {

// Fixed charge per call, whatever the arguments are; verify compares it with the caller's budget
// before reading any of them.
constexpr uint64_t kSecp256k1VerifyCost = 1300000;
constexpr uint64_t kSecp256r1VerifyCost = 1850000;

using Bytes32 = std::array<uint8_t, 32>;

// The group order n, most significant byte first, so that memcmp against it orders values
// numerically.
constexpr Bytes32 kSecp256k1Order = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48,
                                     0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};
constexpr Bytes32 kP256Order = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17,
                                0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

// A 32-byte big-endian value in [1, n - 1].
bool in_scalar_range(const uint8_t* v, const Bytes32& n) {
  // Zero needs its own test because the comparison with n only bounds the value from above. Both
  // spans are 32 bytes and big-endian, so the first differing byte decides; v equal to n gives 0
  // and is refused.
  bool zero = std::all_of(v, v + 32, [](uint8_t b) { return b == 0; });
  return !zero && std::memcmp(v, n.data(), 32) < 0;
}

// A 64-byte r-then-s signature with both halves in [1, n - 1].
bool signature_in_range(std::span<const uint8_t> sig, const Bytes32& n) {
  // The size test comes first so that the two halves are read only when all 64 bytes exist.
  return sig.size() == 64 && in_scalar_range(sig.data(), n) && in_scalar_range(sig.data() + 32, n);
}

// The accepted key forms: 33 bytes tagged 02, 03 or 05 (compact: x alone), 65 bytes tagged 04.
enum class KeyForm { Invalid, Compressed, Uncompressed, Compact };

// Looks at length and tag only; whether x belongs to a point on the curve is left to the library's
// parser. Each length is tested before key[0], so an empty key is never indexed and falls through
// to Invalid.
KeyForm key_form(std::span<const uint8_t> key) {
  if (key.size() == 33 && (key[0] == 0x02 || key[0] == 0x03)) return KeyForm::Compressed;
  if (key.size() == 33 && key[0] == 0x05) return KeyForm::Compact;
  if (key.size() == 65 && key[0] == 0x04) return KeyForm::Uncompressed;
  return KeyForm::Invalid;
}

// The operator name and every error text for one curve, fixed at compile time so that verify can
// serve both curves by choosing a table.
struct VerifyNames {
  const char* op;
  const char* pubkey;
  const char* msg;
  const char* sig;
  const char* bad_pubkey;
  const char* bad_msg;
  const char* bad_sig;
  const char* failed;
};

// Relies on adjacent string literals being joined, so op must be a literal: "secp256k1_verify"
// gives "secp256k1_verify pubkey" for the second field. The order must match the fields of
// VerifyNames.
#define VERIZ_VERIFY_NAMES(op)                                                                         \
  VerifyNames {                                                                                        \
    op, op " pubkey", op " msg", op " sig", op " pubkey is not valid", \
        op " message digest is not 32 bytes", op " sig is not valid", op " failed"                     \
  }
constexpr VerifyNames kK1Names = VERIZ_VERIFY_NAMES("secp256k1_verify");
constexpr VerifyNames kR1Names = VERIZ_VERIFY_NAMES("secp256r1_verify");
#undef VERIZ_VERIFY_NAMES

// ---- secp256k1 ----

const secp256k1_context* k1_context() {
  // Created on first use and kept for the life of the process; initialization of a function-local
  // static runs once even with several threads. Verification needs no extra capability flags.
  static const secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  return ctx;
}

// Fills *out only when it returns true; callers must not use it otherwise.
bool k1_parse_key(std::span<const uint8_t> key, secp256k1_pubkey* out) {
  KeyForm form = key_form(key);
  if (form == KeyForm::Invalid) return false;
  if (form == KeyForm::Compact) {
    // On secp256k1 the compact form names the even y, which is the 02 form.
    std::array<uint8_t, 33> even;
    // Copies all 33 bytes, the length key_form has already established, and then overwrites the 05
    // tag.
    std::copy(key.begin(), key.end(), even.begin());
    even[0] = 0x02;
    return secp256k1_ec_pubkey_parse(k1_context(), out, even.data(), even.size()) == 1;
  }
  return secp256k1_ec_pubkey_parse(k1_context(), out, key.data(), key.size()) == 1;
}

// ---- P-256 ----

struct BnDeleter {
  // These deleters let unique_ptr release libcrypto objects on every return, including the early
  // ones inside the ZARN macros.
  void operator()(BIGNUM* p) const { BN_free(p); }
};
struct BnCtxDeleter {
  void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
struct PointDeleter {
  void operator()(EC_POINT* p) const { EC_POINT_free(p); }
};
struct KeyDeleter {
  void operator()(EC_KEY* p) const { EC_KEY_free(p); }
};
struct SigDeleter {
  void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};

// Shared by all calls and never freed; nothing changes it once p256() has built it.
struct P256 {
  EC_GROUP* group = nullptr;
  BIGNUM* field = nullptr;  // p
};

const P256& p256() {
  static const P256 curve = [] {
    P256 c;
    c.group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    c.field = BN_new();
    // Only p is wanted, so the curve coefficients and the scratch context are passed as null.
    if (c.group == nullptr || c.field == nullptr ||
        EC_GROUP_get_curve(c.group, c.field, nullptr, nullptr, nullptr) != 1)
      fatal("cannot set up the P-256 curve");
    return c;
  }();
  return curve;
}

// Decodes a key onto `out`. The compact form takes the smaller of the two y roots.
bool r1_parse_key(std::span<const uint8_t> key, EC_POINT* out, BN_CTX* ctx) {
  const P256& c = p256();
  KeyForm form = key_form(key);
  if (form == KeyForm::Invalid) return false;
  // Decoding also fails for coordinates that are not on the curve, so true means a real point.
  if (form != KeyForm::Compact) return EC_POINT_oct2point(c.group, out, key.data(), key.size(), ctx) == 1;
  std::array<uint8_t, 33> even;
  std::copy(key.begin(), key.end(), even.begin());
  // The 02 tag merely obtains one of the two points with this x; the comparison below decides
  // which is kept.
  even[0] = 0x02;
  if (EC_POINT_oct2point(c.group, out, even.data(), even.size(), ctx) != 1) return false;
  std::unique_ptr<BIGNUM, BnDeleter> y(BN_new());
  std::unique_ptr<BIGNUM, BnDeleter> other(BN_new());
  if (!y || !other || EC_POINT_get_affine_coordinates(c.group, out, nullptr, y.get(), ctx) != 1) return false;
  // The two roots are y and p - y. With a toy p of 23, y = 18 gives other = 5, so the point is
  // inverted to the one with y = 5. As p is odd, the two can never be equal.
  if (BN_sub(other.get(), c.field, y.get()) != 1) return false;
  if (BN_cmp(y.get(), other.get()) > 0) return EC_POINT_invert(c.group, out, ctx) == 1;
  return true;
}

// ---- the operator ----

enum class Curve { K1, R1 };

// Success is nil plus the cost; a signature that does not verify is an error, not a false value.
// Arguments are checked in the order key, digest, signature, so the first bad one determines which
// error is reported.
EvalResult verify(const Allocator& a, NodePtr args, uint64_t max_cost, Curve curve) {
  const VerifyNames& names = curve == Curve::K1 ? kK1Names : kR1Names;
  uint64_t cost = curve == Curve::K1 ? kSecp256k1VerifyCost : kSecp256r1VerifyCost;
  // Done first so that a call over budget costs no curve arithmetic.
  ZARN_CHECK(check_cost(cost, max_cost));
  ZARN_TRY(three, take_args<3>(a, args, names.op));

  ZARN_TRY(key, arg_as_atom(a, three[0], names.pubkey));
  if (curve == Curve::K1) {
    secp256k1_pubkey pk;
    if (!k1_parse_key(key, &pk)) return eval_err(args, names.bad_pubkey);
    ZARN_TRY(msg, arg_as_atom(a, three[1], names.msg));
    if (msg.size() != 32) return eval_err(args, names.bad_msg);
    ZARN_TRY(sig, arg_as_atom(a, three[2], names.sig));
    secp256k1_ecdsa_signature parsed;
    // The range test must stay on the left: it also proves the 64-byte size that the parser, which
    // takes no length, reads.
    if (!signature_in_range(sig, kSecp256k1Order) ||
        secp256k1_ecdsa_signature_parse_compact(k1_context(), &parsed, sig.data()) != 1)
      return eval_err(args, names.bad_sig);
    // libsecp256k1 accepts only low-s signatures, which is the rule on this curve.
    if (secp256k1_ecdsa_verify(k1_context(), &parsed, msg.data(), &pk) != 1) return eval_err(args, names.failed);
    return CostedNode{cost, kNil};
  }

  const P256& c = p256();
  std::unique_ptr<BN_CTX, BnCtxDeleter> ctx(BN_CTX_new());
  std::unique_ptr<EC_POINT, PointDeleter> point(EC_POINT_new(c.group));
  if (!ctx || !point) fatal("out of memory in the P-256 verifier");
  if (!r1_parse_key(key, point.get(), ctx.get())) {
    ERR_clear_error();  // leave nothing of a refused key in the thread's error queue
    return eval_err(args, names.bad_pubkey);
  }
  ZARN_TRY(msg, arg_as_atom(a, three[1], names.msg));
  if (msg.size() != 32) return eval_err(args, names.bad_msg);
  ZARN_TRY(sig, arg_as_atom(a, three[2], names.sig));
  // Unlike the other curve, no low-s rule applies here: s and n - s both pass this test and verify
  // alike.
  if (!signature_in_range(sig, kP256Order)) return eval_err(args, names.bad_sig);
  std::unique_ptr<ECDSA_SIG, SigDeleter> esig(ECDSA_SIG_new());
  std::unique_ptr<EC_KEY, KeyDeleter> eckey(EC_KEY_new());
  if (!esig || !eckey) fatal("out of memory in the P-256 verifier");
  // r and s are raw pointers until ECDSA_SIG_set0 succeeds, after which esig owns them and they
  // must not be freed separately. On failure they still belong to this function, and BN_free
  // accepts null.
  BIGNUM* r = BN_bin2bn(sig.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(sig.data() + 32, 32, nullptr);
  if (r == nullptr || s == nullptr || ECDSA_SIG_set0(esig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    fatal("out of memory in the P-256 verifier");
  }
  // Both setters copy their argument, so the shared group stays untouched and point is still
  // released by its own unique_ptr.
  if (EC_KEY_set_group(eckey.get(), c.group) != 1 || EC_KEY_set_public_key(eckey.get(), point.get()) != 1)
    fatal("cannot set up a P-256 key");
  // The result is 1 for a match, 0 for a mismatch and -1 for an internal error; the last two are
  // both reported as a failed verification.
  if (ECDSA_do_verify(msg.data(), 32, esig.get(), eckey.get()) != 1) {
    ERR_clear_error();
    return eval_err(args, names.failed);
  }
  return CostedNode{cost, kNil};
}

}  // namespace

EvalResult op_secp256k1_verify(Allocator& a, NodePtr args, uint64_t max_cost) {
  return verify(a, args, max_cost, Curve::K1);
}

EvalResult op_secp256r1_verify(Allocator& a, NodePtr args, uint64_t max_cost) {
  return verify(a, args, max_cost, Curve::R1);
}

}  // namespace veriz
