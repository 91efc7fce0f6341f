// The block and weight-proof classes: the generated member set of each record.
#pragma once

#include "chain_classes.h"
#include "zarn/binding/streamable_class.h"
#include "zarn/protocol/end_of_sub_slot_bundle.h"
#include "zarn/protocol/header_block.h"
#include "zarn/protocol/unfinished_block.h"
#include "zarn/protocol/fullblock.h"
#include "zarn/protocol/sub_epoch_summary.h"
#include "zarn/protocol/weight_proof.h"

template <>
struct zarn::py::ClassDef<zarn::EndOfSubSlotBundle> : zarn::py::StreamableClass<zarn::EndOfSubSlotBundle> {};
template <>
struct zarn::py::ClassDef<zarn::HeaderBlock> : zarn::py::StreamableClass<zarn::HeaderBlock> {};
template <>
struct zarn::py::ClassDef<zarn::UnfinishedBlock> : zarn::py::StreamableClass<zarn::UnfinishedBlock> {};
template <>
struct zarn::py::ClassDef<zarn::FullBlock> : zarn::py::StreamableClass<zarn::FullBlock> {};
template <>
struct zarn::py::ClassDef<zarn::SubEpochSummary> : zarn::py::StreamableClass<zarn::SubEpochSummary> {};
template <>
struct zarn::py::ClassDef<zarn::SubSlotData> : zarn::py::StreamableClass<zarn::SubSlotData> {};
template <>
struct zarn::py::ClassDef<zarn::SubEpochChallengeSegment> : zarn::py::StreamableClass<zarn::SubEpochChallengeSegment> {};
template <>
struct zarn::py::ClassDef<zarn::SubEpochSegments> : zarn::py::StreamableClass<zarn::SubEpochSegments> {};
