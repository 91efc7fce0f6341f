// Never built into anything: a test compiles it and expects the compiler to refuse it. A unit of
// the module that reaches the generated member set other than through record_class.h could
// compile a class with the default ClassDef where the module specializes it.
#include "zarn/binding/streamable_class.h"
