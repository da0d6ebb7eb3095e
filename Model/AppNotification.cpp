#include "Model/AppNotification.h"

std::shared_ptr<quorbel::foundation::NotificationCenter> AppNotification::center() {
    // Never released, so observers that go away during the process's exit still find it.
    static auto* const shared = new std::shared_ptr<quorbel::foundation::NotificationCenter>(
        std::make_shared<quorbel::foundation::NotificationCenter>());
    return *shared;
}
