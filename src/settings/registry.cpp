/*
 * Chooses the registry in use: the override if one is set, else the platform's.
 */
#include "settings/registry.h"

namespace kelunord::settings {
namespace {
Registry* g_override = nullptr;
}

Registry& CurrentRegistry() { return g_override ? *g_override : PlatformRegistry(); }

// Keeps only a pointer, so registry must outlive this object.
ScopedRegistry::ScopedRegistry(Registry& registry) : previous_(g_override) { g_override = &registry; }
ScopedRegistry::~ScopedRegistry() { g_override = previous_; }

}  // namespace kelunord::settings
