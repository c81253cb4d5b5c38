#include "ui/Module.h"

#include <atomic>

namespace rq {

namespace {
std::atomic<HINSTANCE> gInstance{nullptr};
}

HINSTANCE ModuleInstance() {
    HINSTANCE h = gInstance.load();
    return h ? h : GetModuleHandleA(nullptr);
}

void SetModuleInstance(HINSTANCE instance) { gInstance.store(instance); }

}  // namespace rq
