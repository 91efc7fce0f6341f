/*
 * Rewrites a serialized program as one that unpacks itself. The input is parsed, serialized again
 * with back-references, stored as one atom and wrapped together with kDecompressor; the wrapper
 * itself is then written without back-references.
 */
#include "zarn/consensus/compression/compressor.h"

#include "zarn/consensus/gen/generator_programs.h"
#include "zarn/platform/panic.h"

namespace zarn::consensus {

veriz::NodeResult wrap_with_decompressor(veriz::Allocator& a, veriz::NodePtr c) {
  const uint8_t apply = 0x02;
  ZARN_TRY(op, a.new_atom(std::span<const uint8_t>(&apply, 1)));
  auto d = veriz::deserialize_node(a, kDecompressor);
  if (!d.ok()) zarn::panic("can't deserialize backref prog");
  // Built from the tail inward, the result is (2 (1 . d) (1 . c)): apply the quoted decompressor
  // to the quoted c as its environment.
  ZARN_TRY(qc, a.new_pair(veriz::kOne, c));
  ZARN_TRY(qd, a.new_pair(veriz::kOne, *d));
  ZARN_TRY(t1, a.new_pair(qc, veriz::kNil));
  ZARN_TRY(t2, a.new_pair(qd, t1));
  return a.new_pair(op, t2);
}

veriz::IoResult<std::vector<uint8_t>> compress_generator(std::span<const uint8_t> program) {
  veriz::Allocator a;
  veriz::RecycleOnExit recycle(a);
  ZARN_TRY(node, veriz::deserialize_node_backrefs(a, program));
  auto packed = veriz::serialize_node_backrefs(a, node);
  if (!packed.ok()) zarn::panic("can't compress");
  auto c = a.new_atom(*packed);
  if (!c.ok()) return zarn::Err(veriz::IoError::other(c.error().message));
  auto wrapped = wrap_with_decompressor(a, *c);
  if (!wrapped.ok()) return zarn::Err(veriz::IoError::other(wrapped.error().message));
  return veriz::serialize_node(a, *wrapped);
}

}  // namespace zarn::consensus
