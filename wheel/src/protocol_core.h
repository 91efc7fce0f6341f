// The protocol core classes beyond Coin, Program and CoinSpend: the generated member set of each record.
#pragma once

#include "coin_spend.h"
#include "bls_types.h"
#include "zarn/binding/streamable_class.h"
#include "zarn/protocol/spend_bundle.h"
#include "zarn/protocol/coin_state.h"
#include "zarn/protocol/classgroup.h"
#include "zarn/protocol/pool_target.h"
#include "zarn/protocol/proof_of_space.h"
#include "zarn/protocol/vdf.h"
#include "zarn/protocol/fee_estimate.h"
#include "zarn/protocol/zarn_protocol.h"

template <>
struct zarn::py::ClassDef<zarn::SpendBundle> : zarn::py::StreamableClass<zarn::SpendBundle> {};
template <>
struct zarn::py::ClassDef<zarn::CoinState> : zarn::py::StreamableClass<zarn::CoinState> {};
template <>
struct zarn::py::ClassDef<zarn::ClassgroupElement> : zarn::py::StreamableClass<zarn::ClassgroupElement> {};
template <>
struct zarn::py::ClassDef<zarn::ProofOfSpace> : zarn::py::StreamableClass<zarn::ProofOfSpace> {};
template <>
struct zarn::py::ClassDef<zarn::VDFInfo> : zarn::py::StreamableClass<zarn::VDFInfo> {};
template <>
struct zarn::py::ClassDef<zarn::VDFProof> : zarn::py::StreamableClass<zarn::VDFProof> {};
template <>
struct zarn::py::ClassDef<zarn::PoolTarget> : zarn::py::StreamableClass<zarn::PoolTarget> {};
template <>
struct zarn::py::ClassDef<zarn::FeeRate> : zarn::py::StreamableClass<zarn::FeeRate> {};
template <>
struct zarn::py::ClassDef<zarn::FeeEstimate> : zarn::py::StreamableClass<zarn::FeeEstimate> {};
template <>
struct zarn::py::ClassDef<zarn::FeeEstimateGroup> : zarn::py::StreamableClass<zarn::FeeEstimateGroup> {};
template <>
struct zarn::py::ClassDef<zarn::Message> : zarn::py::StreamableClass<zarn::Message> {};
template <>
struct zarn::py::ClassDef<zarn::Handshake> : zarn::py::StreamableClass<zarn::Handshake> {};
