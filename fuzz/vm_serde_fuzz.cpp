// The four program readers, each checked against the others and against the writers. Built once
// per reader (VM_SERDE_READER: 0 plain, 1 back-references, 2 serialized length, 3 tree hash).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kesp_utils/tree_hash.h"
#include "veriz/serde.h"
#include "veriz/serde/measure.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Arena limits small enough that the limit paths are reached by short inputs.
veriz::Allocator small_arena() { return veriz::Allocator(1 << 20, 2000, 2000); }

void fuzz_plain(std::span<const uint8_t> in) {
  veriz::Allocator a = small_arena();
  auto node = veriz::deserialize_node(a, in);
  auto hash = veriz::tree_hash_from_bytes(in);
  auto length = veriz::measure_serialized_length(in);
  if (!node.ok()) {
    // Only the arena can refuse what the arena-free readers accept.
    if (node.error().kind != veriz::IoErrorKind::Other) check(!hash.ok() && hash.error() == node.error());
    return;
  }
  check(hash.ok() && length.ok() && *length <= in.size());
  check(kesp_utils::tree_hash_node(a, *node) == *hash);
  auto out = veriz::serialize_node(a, *node);
  if (!out.ok()) return;  // past the writer's budget
  check(*veriz::tree_hash_from_bytes(*out) == *hash);
  check(out->size() <= *length);  // the writer's prefixes are the shortest
}

void fuzz_backrefs(std::span<const uint8_t> in) {
  veriz::Allocator a = small_arena();
  auto node = veriz::deserialize_node_backrefs(a, in);
  if (!node.ok()) return;
  auto length = veriz::measure_serialized_length(in);
  check(length.ok() && *length <= in.size());
  zarn::Digest32 hash = kesp_utils::tree_hash_node(a, *node);
  auto br = veriz::serialize_node_backrefs(a, *node);
  check(br.ok());
  veriz::Allocator b;
  auto back = veriz::deserialize_node_backrefs(b, *br);
  check(back.ok());
  check(kesp_utils::tree_hash_node(b, *back) == hash);
  auto plain = veriz::serialize_node(a, *node);
  if (plain.ok()) {
    check(br->size() <= plain->size());
    check(*veriz::tree_hash_from_bytes(*plain) == hash);
  }
}

void fuzz_measure(std::span<const uint8_t> in) {
  auto length = veriz::measure_serialized_length(in);
  // Every scan of runs this processor has gives the same length or the same error.
  static const auto scans = veriz::detail::pair_run_scans();
  for (auto scan : scans) {
    auto other = veriz::detail::measure_serialized_length(in, scan);
    check(other.ok() == length.ok());
    check(other.ok() ? *other == *length : other.error() == length.error());
  }
  if (!length.ok()) return;
  check(*length >= 1 && *length <= in.size());
  // The value ends where measured: one byte less is never a complete value.
  check(!veriz::measure_serialized_length(in.first(static_cast<size_t>(*length) - 1)).ok());
}

void fuzz_tree_hash(std::span<const uint8_t> in) {
  auto hash = veriz::tree_hash_from_bytes(in);
  veriz::Allocator a;
  auto node = veriz::deserialize_node(a, in);
  check(hash.ok() == node.ok());
  if (hash.ok()) check(kesp_utils::tree_hash_node(a, *node) == *hash);
}

constexpr void (*kReaders[])(std::span<const uint8_t>) = {fuzz_plain, fuzz_backrefs, fuzz_measure, fuzz_tree_hash};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kReaders[VM_SERDE_READER](std::span<const uint8_t>(data, size));
  return 0;
}
