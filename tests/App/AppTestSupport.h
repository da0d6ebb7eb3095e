#pragma once

#include "App/AppDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationSystem.h"

namespace apptest {

// A clean run loop, animation system and application, as at process start.
inline void resetAppState() {
    quorbel::foundation::RunLoop::main().resetForTesting();
    quorbel::ui::AnimationSystem::shared().resetForTesting();
    quorbel::ui::Application::shared().resetForTesting();
}

// The app as `scripts/run` starts it, but headless and phone-sized, with no outside clients.
inline AppDelegate::Options headlessOptions(double scale = 1) {
    AppDelegate::Options o;
    o.window.headless = true;
    o.window.size = quorbel::ui::Size{375, 667};
    o.window.scale = scale;
    o.clients = {};
    return o;
}

} // namespace apptest
