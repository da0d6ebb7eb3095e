/*
 * Keeps the installed host as a weak pointer in a function-local static, so current() yields null
 * before setCurrent or once the host is destroyed.
 */
#include "HomeProjects/ProjectsStoreHost.h"

namespace {
std::weak_ptr<ProjectsStoreHost>& installed() {
    static std::weak_ptr<ProjectsStoreHost> host;
    return host;
}
} // namespace

std::shared_ptr<ProjectsStoreHost> ProjectsStoreHost::current() {
    return installed().lock();
}
void ProjectsStoreHost::setCurrent(std::weak_ptr<ProjectsStoreHost> host) {
    installed() = std::move(host);
}
