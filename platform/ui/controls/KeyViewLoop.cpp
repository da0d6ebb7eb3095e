#include "platform/ui/controls/KeyViewLoop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/ui/controls/EditableTextControl.h"

namespace quorbel::ui {

namespace {

bool isShown(const View& view) {
    for (const View* v = &view; v; v = v->superview().get())
        if (v->isHidden() || v->alpha() <= 0.01 || !v->isUserInteractionEnabled())
            return false;
    return true;
}

// A click at its middle would land on it: no other screen or view covers it there.
bool isReachable(const EditableTextControl& control, Window& window) {
    if (!control.isEnabled() || !isShown(control))
        return false;
    const Rect frame = control.convert(control.bounds(), nullptr);
    for (auto hit = window.hitTest({frame.midX(), frame.midY()}); hit; hit = hit->superview())
        if (hit.get() == &control)
            return true;
    return false;
}

void collect(const std::shared_ptr<View>& view, Window& window,
             std::vector<std::shared_ptr<EditableTextControl>>& out) {
    if (auto control = std::dynamic_pointer_cast<EditableTextControl>(view)) {
        if (isReachable(*control, window))
            out.push_back(control);
        return; // a text control's own parts are not stops of their own
    }
    for (const auto& subview : view->subviews())
        collect(subview, window, out);
}

} // namespace

std::shared_ptr<EditableTextControl> nextKeyView(const EditableTextControl& from, bool forward) {
    Window* window = from.window();
    if (!window)
        return nullptr;
    std::vector<std::shared_ptr<EditableTextControl>> stops;
    for (const auto& subview : window->subviews())
        collect(subview, *window, stops);
    // Rows by their tops to the point, so fields laid side by side read left to right.
    auto key = [](const EditableTextControl& c) {
        const Rect frame = c.convert(c.bounds(), nullptr);
        return std::pair{std::round(frame.minY()), frame.minX()};
    };
    std::stable_sort(stops.begin(), stops.end(),
                     [&](const auto& a, const auto& b) { return key(*a) < key(*b); });
    auto at = std::find_if(stops.begin(), stops.end(), [&](const auto& c) { return c.get() == &from; });
    if (at == stops.end())
        return stops.empty() ? nullptr : forward ? stops.front() : stops.back();
    const auto index = static_cast<std::size_t>(at - stops.begin());
    const std::size_t count = stops.size();
    return stops[forward ? (index + 1) % count : (index + count - 1) % count];
}

} // namespace quorbel::ui
