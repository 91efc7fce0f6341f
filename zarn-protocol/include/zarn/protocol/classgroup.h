// ClassgroupElement: an opaque 100-byte class-group element, the output of a VDF.
#pragma once

#include "zarn/protocol/bytes.h"

namespace zarn {

struct ClassgroupElement {
  Bytes100 data;
  ZARN_RECORD(ClassgroupElement, data)
};

}  // namespace zarn
