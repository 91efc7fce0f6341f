// Never built into anything: a test compiles it and expects the compiler to refuse it. A core-group
// unit that nests HeaderBlock (what a core record holding a header block would compile) without
// the header that gives HeaderBlock its own members must not compile, or the module could keep a
// HeaderBlock type without them.
#include "protocol_core.h"

PyObject* nest_header_block(const zarn::HeaderBlock& h) { return zarn::py::PyField<zarn::HeaderBlock>::to_python(h); }
