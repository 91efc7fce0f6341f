/*
 * Rebuilds the solution of a singleton spend so that the same puzzle can spend a newer coin with
 * an identical puzzle hash and amount. The parsers take the curried puzzle and its solution apart
 * into structs, checking shape only. build_fast_forward_solution_for_mod then ties those pieces to
 * the three coin records by recomputing hashes and coin ids. Only after every check has passed
 * does it replace one field of the lineage proof and write the solution back as nodes. Failures
 * come back as a FastForwardError, whose kind names the check that failed or wraps a conversion
 * error.
 */
#include "zarn/consensus/fast_forward.h"

#include <cstring>

#include "kesp_utils/tree_hash.h"
#include "zarn/platform/sha256.h"

namespace zarn::consensus {

namespace {

using veriz::ConvResult;
using veriz::KespConvError;
using veriz::NodeView;

constexpr Hash32 kSingletonModHash = {0x7f, 0xaa, 0x32, 0x53, 0xbf, 0xdd, 0xd1, 0xe0, 0xde, 0xcb, 0x09,
                                      0x06, 0xb2, 0xdc, 0x62, 0x47, 0xbb, 0xc4, 0xcf, 0x60, 0x8f, 0x58,
                                      0x34, 0x5d, 0x17, 0x3a, 0xdb, 0x63, 0xe8, 0xb4, 0x7c, 0x9f};

// Accepts only an atom of exactly 32 bytes; a shorter or longer one is an error and is never
// padded or cut. The bytes are copied out, so the result does not depend on the allocator's
// memory.
ConvResult<Hash32> read_hash32(const Allocator& a, NodePtr n) {
  if (veriz::is_pair(n)) return zarn::Err(KespConvError::expected_atom(n));
  const std::span<const uint8_t> b = a.atom(n);
  if (b.size() != 32) return zarn::Err(KespConvError::custom("invalid size"));
  Hash32 h;
  std::memcpy(h.data(), b.data(), 32);
  return h;
}

// The single-byte atom `value` (the operators and the 1 of curried forms).
zarn::Result<void, KespConvError> match_byte(const Allocator& a, NodePtr n, uint8_t value) {
  if (veriz::is_pair(n)) return zarn::Err(KespConvError::expected_atom(n));
  const std::span<const uint8_t> b = a.atom(n);
  // The size test comes first so that b[0] is not read from an empty atom. It also makes the match
  // exact: for value 2 the one byte 02 passes, while the two bytes 00 02 do not.
  if (b.size() != 1 || b[0] != value) {
    return zarn::Err(KespConvError::custom("expected an atom with a value of " + std::to_string(value)));
  }
  return zarn::Ok{};
}

// Steps along a proper list: the first of `node`, which moves to its rest.
ConvResult<NodePtr> next(const Allocator& a, NodePtr& node) {
  // On an atom, which includes the end of the list, `node` is left where it was and the caller
  // gets an error.
  if (veriz::is_atom(node)) return zarn::Err(KespConvError::expected_cons(node));
  const NodeView v = a.node_view(node);
  node = v.rest;
  return v.first;
}

// Succeeds only when the tail is nil, which is how the parsers refuse extra list elements and
// improper endings.
zarn::Result<void, KespConvError> end(const Allocator& a, NodePtr node) {
  auto r = veriz::from_kesp<veriz::Nil>(a, node);
  if (!r.ok()) return zarn::Err(std::move(r).error());
  return zarn::Ok{};
}

// The x of (1 . x).
ConvResult<NodePtr> unquote(const Allocator& a, NodePtr n) {
  NodePtr rest = n;
  ZARN_TRY(q, next(a, rest));
  ZARN_CHECK(match_byte(a, q, 1));
  return rest;
}

// The struct is a chain of pairs, (mod_hash . (launcher_id . launcher_puzzle_hash)), not a proper
// list. After two steps `rest` is therefore the last hash itself, and there is no nil to check
// for.
ConvResult<SingletonStruct> read_struct(const Allocator& a, NodePtr n) {
  SingletonStruct s;
  NodePtr rest = n;
  ZARN_TRY(mod, next(a, rest));
  ZARN_TRY(mod_hash, read_hash32(a, mod));
  ZARN_TRY(launcher, next(a, rest));
  ZARN_TRY(launcher_id, read_hash32(a, launcher));
  ZARN_TRY(launcher_ph, read_hash32(a, rest));
  s.mod_hash = mod_hash;
  s.launcher_id = launcher_id;
  s.launcher_puzzle_hash = launcher_ph;
  return s;
}

// Tree hash of a leaf. The prefix 1 here and 2 in hash_pair keep an atom's input distinct from a
// pair's, even if the atom holds 64 bytes that look like two hashes.
Hash32 hash_atom(std::span<const uint8_t> b) {
  zarn::Sha256 h;
  h.update_byte(0x01);
  h.update(b);
  return h.finalize();
}

Hash32 hash_pair(const Hash32& l, const Hash32& r) {
  zarn::Sha256 h;
  h.update_byte(0x02);
  h.update(l);
  h.update(r);
  return h.finalize();
}

Hash32 hash_byte(uint8_t b) { return hash_atom(std::span<const uint8_t>(&b, 1)); }

}  // namespace

const Hash32 SINGLETON_MOD_HASH = kSingletonModHash;

std::string FastForwardError::display() const {
  switch (kind_) {
    case Kind::Kesp:
      return "KESP " + (conv_ ? conv_->display() : std::string());
    case Kind::NotSingletonModHash:
      return "not a singleton mod hash";
    case Kind::InnerPuzzleHashMismatch:
      return "inner puzzle hash mismatch";
    case Kind::PuzzleHashMismatch:
      return "puzzle hash mismatch";
    case Kind::CoinAmountMismatch:
      return "coin amount mismatch";
    case Kind::CoinAmountEven:
      return "coin amount is even";
    case Kind::ParentCoinMismatch:
      return "parent coin mismatch";
    case Kind::CoinMismatch:
      return "coin mismatch";
  }
  return "";
}

// Checks the layout only. Whether `program` really is the singleton program is left to the caller,
// which has to hash it.
ConvResult<CurriedSingleton> parse_curried_singleton(const Allocator& a, NodePtr puzzle) {
  CurriedSingleton out;
  // (2 (1 . program) args)
  NodePtr rest = puzzle;
  ZARN_TRY(apply, next(a, rest));
  ZARN_CHECK(match_byte(a, apply, 2));
  ZARN_TRY(quoted_program, next(a, rest));
  ZARN_TRY(program, unquote(a, quoted_program));
  ZARN_TRY(args, next(a, rest));
  // args: (4 (1 . struct) (4 (1 . inner_puzzle) 1))
  NodePtr arest = args;
  ZARN_TRY(cons1, next(a, arest));
  ZARN_CHECK(match_byte(a, cons1, 4));
  ZARN_TRY(quoted_struct, next(a, arest));
  ZARN_TRY(struct_node, unquote(a, quoted_struct));
  ZARN_TRY(singleton_struct, read_struct(a, struct_node));
  ZARN_TRY(inner_args, next(a, arest));
  NodePtr irest = inner_args;
  ZARN_TRY(cons2, next(a, irest));
  ZARN_CHECK(match_byte(a, cons2, 4));
  ZARN_TRY(quoted_inner, next(a, irest));
  ZARN_TRY(inner_puzzle, unquote(a, quoted_inner));
  ZARN_TRY(one, next(a, irest));
  ZARN_CHECK(match_byte(a, one, 1));
  // The three lists are closed from the innermost outwards. A further curried argument or trailing
  // element fails here, so a puzzle that parses has exactly the shape that
  // compute_singleton_puzzle_hash assumes.
  ZARN_CHECK(end(a, irest));
  ZARN_CHECK(end(a, arest));
  ZARN_CHECK(end(a, rest));
  out.program = program;
  out.singleton_struct = singleton_struct;
  out.inner_puzzle = inner_puzzle;
  return out;
}

// Expected shape: ((parent_parent_coin_info parent_inner_puzzle_hash parent_amount) amount
// inner_solution). The inner solution stays an unexamined node.
ConvResult<SingletonSolution> parse_singleton_solution(const Allocator& a, NodePtr solution) {
  SingletonSolution s;
  NodePtr rest = solution;
  ZARN_TRY(lineage, next(a, rest));
  NodePtr lrest = lineage;
  ZARN_TRY(ppci, next(a, lrest));
  ZARN_TRY(ppci_hash, read_hash32(a, ppci));
  ZARN_TRY(pinner, next(a, lrest));
  ZARN_TRY(pinner_hash, read_hash32(a, pinner));
  ZARN_TRY(pamount, next(a, lrest));
  ZARN_TRY(pamount_value, veriz::from_kesp<uint64_t>(a, pamount));
  ZARN_CHECK(end(a, lrest));
  ZARN_TRY(amount, next(a, rest));
  ZARN_TRY(amount_value, veriz::from_kesp<uint64_t>(a, amount));
  ZARN_TRY(inner_solution, next(a, rest));
  ZARN_CHECK(end(a, rest));
  s.lineage_proof = LineageProof{ppci_hash, pinner_hash, pamount_value};
  s.amount = amount_value;
  s.inner_solution = inner_solution;
  return s;
}

// The inverse of parse_singleton_solution. The inner solution is linked in by its node, so `s`
// must come from the same allocator `a`.
ConvResult<NodePtr> singleton_solution_to_node(const SingletonSolution& s, Allocator& a) {
  auto atom = [&](const Hash32& h) -> ConvResult<NodePtr> {
    auto r = a.new_atom(h);
    if (!r.ok()) return zarn::Err(KespConvError::from_eval_err(std::move(r).error()));
    return *r;
  };
  ZARN_TRY(ppci, atom(s.lineage_proof.parent_parent_coin_info));
  ZARN_TRY(pinner, atom(s.lineage_proof.parent_inner_puzzle_hash));
  ZARN_TRY(lineage, veriz::to_kesp_list(a, ppci, pinner, s.lineage_proof.parent_amount));
  return veriz::to_kesp_list(a, lineage, s.amount, s.inner_solution);
}

// Gets the hash of the curried puzzle without building the tree. The mod hash enters twice: as an
// atom inside the struct, and directly as the tree hash of the quoted program.
Hash32 compute_singleton_puzzle_hash(const Hash32& inner_puzzle_hash, const SingletonStruct& s) {
  const Hash32 q = hash_byte(0x01), c = hash_byte(0x04), ap = hash_byte(0x02);
  const Hash32 nil = hash_atom({});
  const Hash32 struct_hash =
      hash_pair(hash_atom(s.mod_hash), hash_pair(hash_atom(s.launcher_id), hash_atom(s.launcher_puzzle_hash)));
  // hash_pair(q, nil) is the list tail (1), not a quote: the atom 1 that ends the curried
  // arguments has the same hash as the quote operator.
  const Hash32 t = hash_pair(c, hash_pair(hash_pair(q, inner_puzzle_hash), hash_pair(q, nil)));
  const Hash32 u = hash_pair(c, hash_pair(hash_pair(q, struct_hash), hash_pair(t, nil)));
  return hash_pair(ap, hash_pair(hash_pair(q, s.mod_hash), hash_pair(u, nil)));
}

namespace detail {

zarn::Result<NodePtr, FastForwardError> build_fast_forward_solution_for_mod(
    Allocator& a, NodePtr puzzle, NodePtr solution, const CoinRecord& coin, const CoinRecord& new_coin,
    const CoinRecord& new_parent, const Hash32& mod_hash) {
  using K = FastForwardError::Kind;
  auto fail = [](K k) { return zarn::Err(FastForwardError(k)); };
  if ((coin.amount & 1) == 0 || (new_parent.amount & 1) == 0 || (new_coin.amount & 1) == 0) {
    return fail(K::CoinAmountEven);
  }
  if (coin.amount != new_parent.amount || coin.amount != new_coin.amount) return fail(K::CoinAmountMismatch);
  if (coin.puzzle_hash != new_parent.puzzle_hash || coin.puzzle_hash != new_coin.puzzle_hash) {
    return fail(K::PuzzleHashMismatch);
  }
  auto curried = parse_curried_singleton(a, puzzle);
  if (!curried.ok()) return zarn::Err(FastForwardError(std::move(curried).error()));
  auto parsed = parse_singleton_solution(a, solution);
  if (!parsed.ok()) return zarn::Err(FastForwardError(std::move(parsed).error()));
  const SingletonStruct& st = curried->singleton_struct;
  // Both comparisons are needed. The struct's mod hash is just data inside the puzzle, and hashing
  // the program shows that the code itself matches it.
  if (st.mod_hash != mod_hash || kesp_utils::tree_hash_node(a, curried->program) != mod_hash) {
    return fail(K::NotSingletonModHash);
  }
  SingletonSolution sol = *parsed;
  if (sol.lineage_proof.parent_amount != coin.amount) return fail(K::CoinAmountMismatch);
  // The amounts were found equal just above, so coin.amount can stand for the parent's amount. The
  // proof holds only if the id rebuilt from it is the parent that the coin names.
  const Hash32 parent_ph = compute_singleton_puzzle_hash(sol.lineage_proof.parent_inner_puzzle_hash, st);
  const Hash32 parent_id = coin_id(sol.lineage_proof.parent_parent_coin_info, parent_ph, coin.amount);
  if (coin.parent_coin_info != parent_id) return fail(K::ParentCoinMismatch);
  if (kesp_utils::tree_hash_node(a, curried->inner_puzzle) != sol.lineage_proof.parent_inner_puzzle_hash) {
    return fail(K::InnerPuzzleHashMismatch);
  }
  // The earlier puzzle hash test compared only the records with each other; this one ties them to
  // the puzzle actually supplied.
  const Hash32 puzzle_hash = kesp_utils::tree_hash_node(a, puzzle);
  if (puzzle_hash != new_parent.puzzle_hash || puzzle_hash != coin.puzzle_hash) return fail(K::PuzzleHashMismatch);
  if (new_coin.parent_coin_info != coin_id(new_parent)) return fail(K::CoinMismatch);

  // One field is enough. The new parent has the same amount and full puzzle hash as the old coin,
  // hence the same inner puzzle hash, so the rest of the lineage proof still describes it.
  sol.lineage_proof.parent_parent_coin_info = new_parent.parent_coin_info;
  auto out = singleton_solution_to_node(sol, a);
  if (!out.ok()) return zarn::Err(FastForwardError(std::move(out).error()));
  return *out;
}

}  // namespace detail

zarn::Result<NodePtr, FastForwardError> build_fast_forward_solution(Allocator& a, NodePtr puzzle, NodePtr solution,
                                                                    const CoinRecord& coin,
                                                                    const CoinRecord& new_coin,
                                                                    const CoinRecord& new_parent) {
  return detail::build_fast_forward_solution_for_mod(a, puzzle, solution, coin, new_coin, new_parent,
                                                     SINGLETON_MOD_HASH);
}

}  // namespace zarn::consensus
