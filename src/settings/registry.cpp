/*
 * Routes registry access to the platform's own store unless a scope has put another one in place
 * through the shared pointer g_override.
 */
#include "settings/registry.h"

namespace kelunord::settings {

RegistryUnreadable::RegistryUnreadable(const std::string& where, int lineNumber, const std::string& why)
    : RegistryError("não foi possível ler " + where + ", linha " + std::to_string(lineNumber) + ": " + why +
                    "; nada foi gravado nele"),
      place(where),
      line(lineNumber),
      reason(why) {}

namespace {
Registry* g_override = nullptr;
}

Registry& CurrentRegistry() { return g_override ? *g_override : PlatformRegistry(); }

// Keeps the earlier override, so nested scopes must end in reverse order to restore it.
ScopedRegistry::ScopedRegistry(Registry& registry) : previous_(g_override) { g_override = &registry; }
ScopedRegistry::~ScopedRegistry() { g_override = previous_; }

}  // namespace kelunord::settings
