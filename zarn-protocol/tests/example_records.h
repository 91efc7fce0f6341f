// Example record classes that exercise the declaration mechanism: shared by the tests, the fuzz
// harness and the benchmark. They are not protocol classes.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "zarn/protocol/bytes.h"

namespace zarn::example {

// Coin-shaped: 72 wire bytes.
struct TestCoin {
  Bytes32 parent_coin_info;
  Bytes32 puzzle_hash;
  uint64_t amount;
  ZARN_RECORD(TestCoin, parent_coin_info, puzzle_hash, amount)
};

// Every field kind of the core: primitives, String, byte strings, Option, lists of records,
// tuples, nested lists.
struct Kitchen {
  bool flag;
  uint8_t small;
  uint16_t port;
  uint32_t height;
  uint64_t cost;
  u128 weight;
  std::string name;
  Bytes memo;
  Bytes48 key;
  Bytes100 form;
  std::optional<uint32_t> maybe_height;
  std::optional<TestCoin> maybe_coin;
  std::vector<TestCoin> coins;
  std::vector<std::tuple<Bytes32, uint64_t, std::optional<Bytes>>> create_coin;
  std::vector<std::tuple<uint16_t, std::string>> capabilities;
  std::vector<std::vector<uint32_t>> heights;
  ZARN_RECORD(Kitchen, flag, small, port, height, cost, weight, name, memo, key, form, maybe_height, maybe_coin,
              coins, create_coin, capabilities, heights)
};

// A record whose text form uses another name, as Spend's does ("PySpend").
struct Renamed {
  uint32_t a;
  std::vector<std::tuple<Bytes48, Bytes>> agg_sig;
  static constexpr std::string_view zarn_text_name = "PyRenamed";
  ZARN_RECORD(Renamed, a, agg_sig)
};

// A leaf type with a custom wire form, standing in for Program: the raw bytes of one toy
// "serialized program" whose extent is 1 + its first byte, written with no length prefix.
struct ToyProgram {
  Bytes bytes;
  friend bool operator==(const ToyProgram&, const ToyProgram&) = default;
};

// A record holding the custom leaf and a record, with an Option of the leaf.
struct ToySpend {
  TestCoin coin;
  ToyProgram puzzle;
  std::optional<ToyProgram> solution;
  ZARN_RECORD(ToySpend, coin, puzzle, solution)
};

// A list of records: what parse/stream benchmarks and the huge-count tests use.
struct CoinList {
  Bytes32 header;
  std::vector<TestCoin> coins;
  ZARN_RECORD(CoinList, header, coins)
};

}  // namespace zarn::example

template <>
struct zarn::Streamable<zarn::example::ToyProgram> {
  using P = zarn::example::ToyProgram;
  static StreamResult stream(const P& v, Buffer& out) {
    out.insert(out.end(), v.bytes.begin(), v.bytes.end());
    return Ok{};
  }
  static ParseResult<P> parse(ParseCursor& c) {
    ParseCursor peek = c;
    ZARN_TRY(head, read_bytes(peek, 1));
    ZARN_TRY(all, read_bytes(c, uint64_t(head[0]) + 1));
    return P{Bytes(all)};
  }
  static void update_digest(const P& v, Sha256& d) { d.update(v.bytes.data(), v.bytes.size()); }
  static bool eq(const P& a, const P& b) { return a == b; }
  static void hash(const P& v, SipHasher13& h) { Streamable<Bytes>::hash(v.bytes, h); }
  template <typename Out>
  static void debug_fmt(const P& v, Out& out) {
    out += "Program(";
    hex_append(out, v.bytes.span());
    out += ')';
  }
};
