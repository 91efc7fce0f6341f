// The class-level operations of every protocol class (from_bytes, parse_prefix, to_bytes,
// get_hash, python_hash, to_text, and the sized writers behind the module's to_bytes and str():
// wire_size_bound, write_value, stream, count_text, write_text), declared as compiled in zarn-protocol, one unit per group of
// record_groups.h. A user that includes this header calls them instead of compiling its own copy;
// the per-field traits (Streamable<T>) stay inline everywhere.
#pragma once

#include "zarn/protocol/classgroup.h"
#include "zarn/protocol/coin.h"
#include "zarn/protocol/coin_spend.h"
#include "zarn/protocol/coin_state.h"
#include "zarn/protocol/end_of_sub_slot_bundle.h"
#include "zarn/protocol/fee_estimate.h"
#include "zarn/protocol/foliage.h"
#include "zarn/protocol/fullblock.h"
#include "zarn/protocol/header_block.h"
#include "zarn/protocol/pool_target.h"
#include "zarn/protocol/program.h"
#include "zarn/protocol/proof_of_space.h"
#include "zarn/protocol/record_groups.h"
#include "zarn/protocol/reward_chain_block.h"
#include "zarn/protocol/slots.h"
#include "zarn/protocol/spend_bundle.h"
#include "zarn/protocol/sub_epoch_summary.h"
#include "zarn/protocol/unfinished_block.h"
#include "zarn/protocol/vdf.h"
#include "zarn/protocol/wallet_protocol.h"
#include "zarn/protocol/weight_proof.h"
#include "zarn/protocol/zarn_protocol.h"
#include "zarn/traits/streamable.h"

// ZARN_RECORD_OPS(extern, C) declares the operations of zarn::C; ZARN_RECORD_OPS(, C) defines
// them (in the group's unit).
#define ZARN_RECORD_OPS(Extern, C)                                                                  \
  Extern template ::zarn::ParseResult<::zarn::C> zarn::from_bytes<::zarn::C>(std::span<const uint8_t>); \
  Extern template ::zarn::ParseResult<std::pair<::zarn::C, uint32_t>> zarn::parse_prefix<::zarn::C>(    \
      std::span<const uint8_t>);                                                                    \
  Extern template ::zarn::Result<::zarn::Buffer, ::zarn::StreamableError> zarn::to_bytes<::zarn::C>(    \
      const ::zarn::C&);                                                                            \
  Extern template ::zarn::Digest32 zarn::get_hash<::zarn::C>(const ::zarn::C&);                     \
  Extern template int64_t zarn::python_hash<::zarn::C>(const ::zarn::C&);                           \
  Extern template std::string zarn::to_text<::zarn::C>(const ::zarn::C&);                          \
  Extern template ::zarn::TextCount zarn::count_text<::zarn::C>(const ::zarn::C&);                 \
  Extern template char* zarn::write_text<::zarn::C>(const ::zarn::C&, char*);                      \
  Extern template bool zarn::wire_size_bound<::zarn::C>(const ::zarn::C&, uint64_t&);              \
  Extern template uint8_t* zarn::wire::write_value<::zarn::C>(const ::zarn::C&, uint8_t*);         \
  Extern template ::zarn::StreamResult zarn::stream<::zarn::C>(const ::zarn::C&, ::zarn::Buffer&);
#define ZARN_EXTERN_RECORD_OPS(C) ZARN_RECORD_OPS(extern, C)
#define ZARN_INSTANTIATE_RECORD_OPS(C) ZARN_RECORD_OPS(, C)

ZARN_PROTOCOL_RECORDS(ZARN_EXTERN_RECORD_OPS)
