// blst's view of the package's values, for the sources of zarn-bls (and its tests and benchmarks):
// the classes hold blst's structures as plain limbs so that their headers need not include blst's,
// and these functions give the same memory back under blst's types.
#pragma once

#include <blst.h>

#include "zarn/bls/error.h"
#include "zarn/bls/gtelement.h"
#include "zarn/bls/public_key.h"
#include "zarn/bls/secret_key.h"
#include "zarn/bls/signature.h"

namespace zarn::bls {

static_assert(sizeof(blst_p1) == sizeof(PublicKey) && alignof(blst_p1) <= alignof(PublicKey));
static_assert(sizeof(blst_p2) == sizeof(Signature) && alignof(blst_p2) <= alignof(Signature));
static_assert(sizeof(blst_fp12) == GTElement::kSize, "the byte form is blst's Fp12 memory image");
static_assert(sizeof(blst_scalar) == SecretKey::kSize);

static_assert(static_cast<int>(BlstStatus::Success) == BLST_SUCCESS);
static_assert(static_cast<int>(BlstStatus::BadEncoding) == BLST_BAD_ENCODING);
static_assert(static_cast<int>(BlstStatus::PointNotOnCurve) == BLST_POINT_NOT_ON_CURVE);
static_assert(static_cast<int>(BlstStatus::PointNotInGroup) == BLST_POINT_NOT_IN_GROUP);
static_assert(static_cast<int>(BlstStatus::AggrTypeMismatch) == BLST_AGGR_TYPE_MISMATCH);
static_assert(static_cast<int>(BlstStatus::VerifyFail) == BLST_VERIFY_FAIL);
static_assert(static_cast<int>(BlstStatus::PkIsInfinity) == BLST_PK_IS_INFINITY);
static_assert(static_cast<int>(BlstStatus::BadScalar) == BLST_BAD_SCALAR);

inline BlstStatus status_of(BLST_ERROR e) noexcept { return static_cast<BlstStatus>(e); }

struct BlstAccess {
  static const blst_p1& raw(const PublicKey& k) noexcept { return *reinterpret_cast<const blst_p1*>(k.p_); }
  static blst_p1& raw(PublicKey& k) noexcept { return *reinterpret_cast<blst_p1*>(k.p_); }
  static const blst_p2& raw(const Signature& s) noexcept { return *reinterpret_cast<const blst_p2*>(s.p_); }
  static blst_p2& raw(Signature& s) noexcept { return *reinterpret_cast<blst_p2*>(s.p_); }
  static const blst_fp12& raw(const GTElement& g) noexcept { return *reinterpret_cast<const blst_fp12*>(g.v_); }
  static blst_fp12& raw(GTElement& g) noexcept { return *reinterpret_cast<blst_fp12*>(g.v_); }
  static const blst_scalar& raw(const SecretKey& k) noexcept { return *reinterpret_cast<const blst_scalar*>(k.s_); }
  static blst_scalar& raw(SecretKey& k) noexcept { return *reinterpret_cast<blst_scalar*>(k.s_); }
};

// blst's structure inside a value.
template <typename T>
decltype(auto) raw(T& value) noexcept {
  return BlstAccess::raw(value);
}

// A value of type T holding a copy of blst's structure.
template <typename T, typename Raw>
T from_raw(const Raw& r) noexcept {
  T value;
  raw(value) = r;
  return value;
}

inline blst_p1_affine affine(const PublicKey& k) noexcept {
  blst_p1_affine a;
  blst_p1_to_affine(&a, &raw(k));
  return a;
}
inline blst_p2_affine affine(const Signature& s) noexcept {
  blst_p2_affine a;
  blst_p2_to_affine(&a, &raw(s));
  return a;
}

}  // namespace zarn::bls
