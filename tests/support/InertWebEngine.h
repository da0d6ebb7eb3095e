#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/web/WebEngine.h"

namespace quorbel::testing {

// A web engine that loads nothing and answers nothing, for tests that need a view's engine to stand still;
// a test's own engine derives from it and overrides only what it watches.
class InertWebEngine : public web::WebEngine {
public:
    void load(const std::string&) override {}
    void stop() override {}
    void resize(int, int) override {}
    void addScriptMessageHandler(const std::string&) override {}
    void removeScriptMessageHandler(const std::string&) override {}
    void evaluateJavaScript(const std::string&, std::function<void(std::optional<nlohmann::json>)>) override {
    }
    void pointer(PointerPhase, ui::Point) override {}
    void scroll(ui::Point, ui::Point) override {}
};

} // namespace quorbel::testing
