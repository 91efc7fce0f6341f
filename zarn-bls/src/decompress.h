// The decoding step that PublicKey and Signature share: blst's decompression of the bytes, then,
// when asked, the subgroup test.
#pragma once

#include "blst_access.h"

namespace zarn::bls {

template <typename T>
struct Curve;

template <>
struct Curve<PublicKey> {
  using Affine = blst_p1_affine;
  using Point = blst_p1;
  static BLST_ERROR uncompress(Affine* a, const uint8_t* b) noexcept { return blst_p1_uncompress(a, b); }
  static void from_affine(Point* p, const Affine* a) noexcept { blst_p1_from_affine(p, a); }
  static bool in_group(const Point* p) noexcept { return blst_p1_in_g1(p); }
  static BlsError error(BlstStatus s) noexcept { return BlsError::invalid_public_key(s); }
};

template <>
struct Curve<Signature> {
  using Affine = blst_p2_affine;
  using Point = blst_p2;
  static BLST_ERROR uncompress(Affine* a, const uint8_t* b) noexcept { return blst_p2_uncompress(a, b); }
  static void from_affine(Point* p, const Affine* a) noexcept { blst_p2_from_affine(p, a); }
  static bool in_group(const Point* p) noexcept { return blst_p2_in_g2(p); }
  static BlsError error(BlstStatus s) noexcept { return BlsError::invalid_signature(s); }
};

// blst's status as the type's error (InvalidPublicKey or InvalidSignature); with check_group, a
// point outside the group is that error with PointNotOnCurve.
template <typename T>
Result<T, BlsError> decompress(std::span<const uint8_t, T::kSize> b, bool check_group) noexcept {
  using C = Curve<T>;
  typename C::Affine a;
  BLST_ERROR status = C::uncompress(&a, b.data());
  if (status != BLST_SUCCESS) return Err(C::error(status_of(status)));
  T out;
  C::from_affine(&raw(out), &a);
  if (check_group && !C::in_group(&raw(out))) return Err(C::error(BlstStatus::PointNotOnCurve));
  return out;
}

}  // namespace zarn::bls
