#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/WheelEvent.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/web/WebEngineTestSupport.h"

using namespace quorbel;
using namespace quorbel::web;
using namespace quorbel::web::testing;

namespace {

// A page that logs where its mouse events land (client coordinates, CSS px) and on what. Its box stands 20 px
// from the right and bottom edges of the page area, so it moves when the view changes size; a list of its own
// that scrolls stands in the top-left corner.
const char* const kLoggingPage = R"(<!DOCTYPE html><html><head><style>
body { margin: 0; height: %HEIGHT%px; }
#box { position: fixed; right: 20px; bottom: 20px; width: 150px; height: 150px; background: #cc3333; }
#list { position: absolute; left: 0; top: 0; width: 150px; height: 100px; overflow: auto; }
</style></head><body><div id="box"></div><div id="list"><div style="height: 1000px"></div></div><script>
window.inputLog = [];
['mousemove', 'mousedown', 'mouseup', 'click'].forEach(function (type) {
  document.addEventListener(type, function (e) {
    inputLog.push({type: type, x: e.clientX, y: e.clientY, on: e.target.id || e.target.tagName});
  });
});
</script></body></html>)";

std::string loggingPage(int height) {
    std::string page = kLoggingPage;
    page.replace(page.find("%HEIGHT%"), 8, std::to_string(height));
    return page;
}

class WebViewInputTest : public WebEngineTest {
protected:
    // A view at `frame` in a window of `windowSize` points at `scale`, showing `path` once it has loaded and
    // drawn.
    std::shared_ptr<WebView> showPage(ui::Size windowSize, double scale, ui::Rect frame,
                                      const std::string& path) {
        openWindow(windowSize, scale);
        if (!window_)
            return nullptr;
        auto view = WebView::make(frame);
        window_->addSubview(view);
        if (!view->load(server_.url(path)))
            return nullptr;
        if (!runUntil([&] { return !view->isLoading() && view->framesReceived() > 0; }))
            return nullptr;
        return view;
    }

    // Runs `script` in the page until `accept` takes its result or the deadline passes; the last result.
    nlohmann::json pollPage(WebView& view, const std::string& script,
                            const std::function<bool(const nlohmann::json&)>& accept, double seconds = 30) {
        struct Answer {
            bool done = false;
            std::optional<nlohmann::json> value;
        };
        nlohmann::json last;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            auto answer = std::make_shared<Answer>();
            view.evaluateJavaScript(script, [answer](std::optional<nlohmann::json> value) {
                answer->value = std::move(value);
                answer->done = true;
            });
            if (!runUntil([&] { return answer->done; }, seconds))
                break;
            if (answer->value) {
                last = *answer->value;
                if (accept(last))
                    break;
            }
        }
        return last;
    }

    // Events of `type` the page has logged so far, waiting until there are at least `count`.
    std::vector<nlohmann::json> logged(WebView& view, const std::string& type, std::size_t count) {
        auto log = pollPage(view, "inputLog", [&](const nlohmann::json& log) {
            std::size_t n = 0;
            for (const auto& entry : log)
                n += entry["type"] == type;
            return n >= count;
        });
        std::vector<nlohmann::json> found;
        for (const auto& entry : log)
            if (entry["type"] == type)
                found.push_back(entry);
        return found;
    }

    double scrollY(WebView& view, double expected) {
        auto value = pollPage(view, "window.scrollY", [&](const nlohmann::json& y) {
            return y.is_number() && std::abs(y.get<double>() - expected) <= 1;
        });
        return value.is_number() ? value.get<double>() : -1;
    }

    void tap(ui::Point inWindow) {
        window_->sendTouches({{1, ui::TouchPhase::began, inWindow}});
        window_->sendTouches({{1, ui::TouchPhase::ended, inWindow}});
    }

    void drag(const std::vector<ui::Point>& path) {
        window_->sendTouches({{1, ui::TouchPhase::began, path.front()}});
        for (std::size_t i = 1; i < path.size(); ++i)
            window_->sendTouches({{1, ui::TouchPhase::moved, path[i]}});
        window_->sendTouches({{1, ui::TouchPhase::ended, path.back()}});
    }
};

// Whether the last frame the view drew shows the box's colour at `at` (view points).
bool drawsBoxAt(const WebView& view, ui::Point at) {
    auto frame = view.lastFrame();
    if (!frame)
        return false;
    const auto x = static_cast<std::size_t>(at.x * frame->width() / view.bounds().size.width);
    const auto y = static_cast<std::size_t>(at.y * frame->height() / view.bounds().size.height);
    if (x >= static_cast<std::size_t>(frame->width()) || y >= static_cast<std::size_t>(frame->height()))
        return false;
    const auto* px = frame->pixels().data() + (y * static_cast<std::size_t>(frame->width()) + x) * 4;
    return std::abs(px[0] - 0xcc) <= 6 && std::abs(px[1] - 0x33) <= 6 && std::abs(px[2] - 0x33) <= 6;
}

TEST_F(WebViewInputTest, AClickLandsWhereTheBoxIsDrawnAtEveryScaleAndAfterAResize) {
    server_.serveText("/box", loggingPage(200), "text/html");
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        // The view stands away from the window's corner, so its own coordinates are what the page gets.
        const ui::Point origin{20, 30};
        auto view = showPage({420, 420}, scale, {origin.x, origin.y, 380, 360}, "/box");
        ASSERT_TRUE(view);
        // The box spans 210..360 × 190..340 of the page area; its middle, where it is drawn:
        ui::Point middle{285, 265};
        ASSERT_TRUE(runUntil([&] { return drawsBoxAt(*view, middle); }));
        tap({origin.x + middle.x, origin.y + middle.y});
        auto clicks = logged(*view, "click", 1);
        ASSERT_EQ(clicks.size(), 1u);
        for (const char* type : {"mousemove", "mousedown", "mouseup", "click"}) {
            auto events = logged(*view, type, 1);
            ASSERT_FALSE(events.empty()) << type;
            EXPECT_EQ(events.back()["on"].get<std::string>(), "box") << type;
            EXPECT_NEAR(events.back()["x"].get<double>(), middle.x, 1) << type;
            EXPECT_NEAR(events.back()["y"].get<double>(), middle.y, 1) << type;
        }

        // Narrower and shorter: the box follows the page area's corner and a click follows the box.
        view->setFrame({origin.x, origin.y, 300, 280});
        ASSERT_EQ(pollPage(*view, "[innerWidth, innerHeight]",
                           [](const nlohmann::json& size) {
                               return size == nlohmann::json{300, 280};
                           }),
                  (nlohmann::json{300, 280}));
        ui::Point moved{middle.x - 80, middle.y - 80};
        ASSERT_TRUE(runUntil([&] { return drawsBoxAt(*view, moved); }));
        tap({origin.x + moved.x, origin.y + moved.y});
        clicks = logged(*view, "click", 2);
        ASSERT_EQ(clicks.size(), 2u);
        EXPECT_EQ(clicks[1]["on"].get<std::string>(), "box");
        EXPECT_NEAR(clicks[1]["x"].get<double>(), moved.x, 1);
        EXPECT_NEAR(clicks[1]["y"].get<double>(), moved.y, 1);
    }
}

TEST_F(WebViewInputTest, TheWheelAndADragScrollALongPageAndOnlyATapClicks) {
    server_.serveText("/long", loggingPage(4000), "text/html");
    auto view = showPage({400, 400}, 2, {0, 0, 400, 400}, "/long");
    ASSERT_TRUE(view);

    // Over the list, the list moves and the page stays.
    EXPECT_TRUE(view->scrollWheel(ui::WheelEvent{{75, 50}, {0, 60}}));
    EXPECT_EQ(pollPage(*view, "[list.scrollTop, window.scrollY]",
                       [](const nlohmann::json& offsets) {
                           return offsets == nlohmann::json{60, 0};
                       }),
              (nlohmann::json{60, 0}));

    // A notch down moves the content by its points; the wheel up brings part of it back.
    struct Turn {
        double delta;
        double expected;
    } turns[] = {{120, 120}, {-40, 80}};
    for (const auto& turn : turns) {
        EXPECT_TRUE(view->scrollWheel(ui::WheelEvent{{200, 200}, {0, turn.delta}}));
        EXPECT_NEAR(scrollY(*view, turn.expected), turn.expected, 1) << "after a wheel of " << turn.delta;
    }

    // A finger going up by 100 points takes the content with it, and clicks nothing.
    drag({{200, 300}, {200, 296}, {200, 260}, {200, 230}, {200, 200}});
    EXPECT_NEAR(scrollY(*view, 180), 180, 1) << "after a drag";
    // A press and release that stay nearly put click, where released, and scroll nothing.
    drag({{100, 150}, {103, 152}});
    auto clicks = logged(*view, "click", 1);
    ASSERT_EQ(clicks.size(), 1u) << "a drag clicked, or a tap did not";
    EXPECT_NEAR(clicks[0]["x"].get<double>(), 103, 1);
    EXPECT_NEAR(clicks[0]["y"].get<double>(), 152, 1);
    EXPECT_EQ(logged(*view, "mousedown", 1).size(), 1u) << "the drag pressed a button on the page";
    EXPECT_NEAR(scrollY(*view, 180), 180, 1) << "a tap scrolled";
}

} // namespace
