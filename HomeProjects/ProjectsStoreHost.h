#pragma once

#include <memory>

#include "platform/store/PersistentContainer.h"

// What the app's delegate offers the screens that work on the project store: the one "Projects" container
// and the save that logs a failure and keeps the changes pending.
class ProjectsStoreHost {
public:
    virtual ~ProjectsStoreHost() = default;
    virtual const std::shared_ptr<quorbel::store::PersistentContainer>& persistentContainer() = 0;
    virtual void saveContext() = 0;

    // The host the running app installed (its delegate); nothing before launch.
    static std::shared_ptr<ProjectsStoreHost> current();
    static void setCurrent(std::weak_ptr<ProjectsStoreHost> host);
};
