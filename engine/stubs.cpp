// Temporary: drivers not yet written answer as a failed routine.
#include "engine/engine.h"
#include "engine/frame.h"
namespace kv::engine {
#define KV_STUB(fn) int32_t fn(const char* i, const char* o) { Frame f; if (int32_t rc = OpenFrame(i, o, f)) return rc; f.out.Print("NE_NOT_AVAILABLE\n"); return 1; }
KV_STUB(run_coxreg) KV_STUB(run_factor) 
KV_STUB(run_logistic)
}
