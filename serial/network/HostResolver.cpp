/*
 * Holds the process-wide host resolver in an atomic, null until one is set, so threads may read it
 * during a change.
 */
#include <atomic>

#include "serial/network/NetworkSocket.h"

namespace zqv {
namespace {

std::atomic<HostResolver> g_resolver{nullptr};

}  // namespace

void UseHostResolver(HostResolver resolver)
{
    g_resolver = resolver;
}

HostResolver CurrentHostResolver()
{
    return g_resolver.load();
}

}  // namespace zqv
