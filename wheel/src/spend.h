// The Python class Spend: what one coin spend amounts to after the spend rules ran. A plain record (no arena
// references); the generated member set, text name "PySpend".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "zarn/binding/streamable_class.h"
#include "zarn/protocol/bytes.h"

namespace zarn {

struct Spend {
  Bytes32 coin_id;
  Bytes32 parent_id;
  Bytes32 puzzle_hash;
  uint64_t coin_amount = 0;
  std::optional<uint32_t> height_relative;
  std::optional<uint64_t> seconds_relative;
  std::optional<uint32_t> before_height_relative;
  std::optional<uint64_t> before_seconds_relative;
  std::optional<uint32_t> birth_height;
  std::optional<uint64_t> birth_seconds;
  std::vector<std::tuple<Bytes32, uint64_t, std::optional<Bytes>>> create_coin;
  std::vector<std::tuple<Bytes48, Bytes>> agg_sig_me;
  std::vector<std::tuple<Bytes48, Bytes>> agg_sig_parent;
  std::vector<std::tuple<Bytes48, Bytes>> agg_sig_puzzle;
  std::vector<std::tuple<Bytes48, Bytes>> agg_sig_amount;
  std::vector<std::tuple<Bytes48, Bytes>> agg_sig_puzzle_amount;
  std::vector<std::tuple<Bytes48, Bytes>> agg_sig_parent_amount;
  std::vector<std::tuple<Bytes48, Bytes>> agg_sig_parent_puzzle;
  uint32_t flags = 0;

  static constexpr std::string_view zarn_text_name = "PySpend";
  ZARN_RECORD(Spend, coin_id, parent_id, puzzle_hash, coin_amount, height_relative, seconds_relative,
              before_height_relative, before_seconds_relative, birth_height, birth_seconds, create_coin, agg_sig_me,
              agg_sig_parent, agg_sig_puzzle, agg_sig_amount, agg_sig_puzzle_amount, agg_sig_parent_amount,
              agg_sig_parent_puzzle, flags)
};

}  // namespace zarn

