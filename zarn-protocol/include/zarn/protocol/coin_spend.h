// CoinSpend: a spent coin with the two serialized programs that spend it. Wire form: the coin's 72
// bytes, then puzzle_reveal and solution back to back (neither has a length prefix; the reader
// finds their ends by scanning), so the shortest coin spend is 74 bytes.
#pragma once

#include "zarn/protocol/coin.h"
#include "zarn/protocol/program.h"

namespace zarn {

struct CoinSpend {
  Coin coin;
  Program puzzle_reveal;
  Program solution;
  ZARN_RECORD(CoinSpend, coin, puzzle_reveal, solution)
};

}  // namespace zarn
