// Linked into every program of a sanitizer build (the app, tests, benchmarks), never into a normal build.
//
// The software Vulkan driver keeps a few small allocations in its own globals for the life of the
// process. The Vulkan loader unloads the driver when the last instance is destroyed, so at exit those
// blocks are reachable from nowhere and LeakSanitizer reports them with an unnamed module that no
// suppression can match. Loading the driver once more with RTLD_NODELETE keeps it mapped until exit:
// its globals stay roots and every leak that is still reported is ours to look at.
#include <dlfcn.h>

namespace {

// The handle is dropped on purpose: with RTLD_NODELETE the library stays mapped anyway. Where the
// driver is not installed this does nothing.
[[maybe_unused]] void* const pinnedDriver =
    dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);

} // namespace
