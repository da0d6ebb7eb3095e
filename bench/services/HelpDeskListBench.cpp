// What the help desk's request list costs when its newest request holds a million characters, beside the same
// list whose newest request holds 20 characters, in the same run. The outbox holds 200 older requests of a
// line or two as well. The goal: each within twice the 20-character list, and the memory within tens of MB.
// Measured through the real screens in a headless window (375 x 667 points, two pixels a point):
// - opening: the list made in a navigation, put in the window and laid out, the outbox read (the thread's
//   CPU time); the growth of the process's peak memory over it is the "peak_MB" counter;
// - one frame drawn while the list scrolls by 9 points (CPU time of every thread, the software GPU's);
// - Send: the new-request form holding the message sends it, returns to the list without animation, and the
//   list is laid out and drawn (CPU time of every thread; the outbox is put back outside the timing).
// The ratios to the 20-character list, the cheapest of five repetitions each, are printed at the end.
//   services_help_desk_list_bench

#include <benchmark/benchmark.h>

#include "bench/support/ClockSeconds.h"
#include "bench/support/HeadlessPhoneWindow.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/ReferenceRatioReporter.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/services/helpdesk/HelpDeskOutbox.h"
#include "platform/services/helpdesk/NewRequestViewController.h"
#include "platform/services/helpdesk/RequestListViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/scroll/ScrollView.h"

namespace {

using namespace quorbel;
namespace hd = quorbel::services::helpdesk;

constexpr int kOlderRequests = 200;

std::string messageOf(const std::string& kind) {
    const std::string words = "The export stops at ";
    if (kind == "reference")
        return words; // 20 characters
    const std::string mixed =
        "The export stops at 80% \u05e9\u05dc\u05d5\u05dd e\u0301 \U0001F469\u200D\U0001F467 ";
    std::string text;
    while (text.size() < 1'000'000)
        text += mixed;
    return text;
}

// An outbox of its own holding the older requests, and the kind's request as the newest when `withNewest`.
class Outbox {
public:
    explicit Outbox(const std::string& kind)
        : path_(std::filesystem::temp_directory_path() /
                ("quorbel-help-desk-bench-" + std::to_string(getpid()) + "-" + kind + ".jsonl")),
          message_(messageOf(kind)) {
        setenv("QUORBEL_HELPDESK_OUTBOX", path_.c_str(), 1);
    }
    ~Outbox() {
        std::filesystem::remove(path_);
        unsetenv("QUORBEL_HELPDESK_OUTBOX");
    }
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    [[nodiscard]] bool fill(bool withNewest) {
        std::filesystem::remove(path_);
        hd::HelpDeskOutbox outbox(path_);
        for (int i = 0; i < kOlderRequests; ++i)
            if (!outbox.submit({"Support",
                                {"linux"},
                                "Request " + std::to_string(i) +
                                    ": the layers vanish after an undo, and the "
                                    "export stops at 80% on the second try.",
                                std::nullopt}))
                return false;
        return !withNewest || outbox.submit({"Support", {"linux"}, message_, std::nullopt});
    }
    const std::string& message() const { return message_; }

private:
    std::filesystem::path path_;
    std::string message_;
};

std::shared_ptr<ui::NavigationController> openList(ui::Window& window) {
    auto navigation =
        ui::NavigationController::make(hd::RequestListViewController::build({{"Support", {"linux"}}}));
    window.setRootViewController(navigation);
    window.layoutIfNeeded();
    return navigation;
}

template <class T> std::shared_ptr<T> findView(const std::shared_ptr<ui::View>& root) {
    if (auto typed = std::dynamic_pointer_cast<T>(root))
        return typed;
    for (const auto& child : root->subviews())
        if (auto found = findView<T>(child))
            return found;
    return nullptr;
}

void drawFrame(ui::Window& window) {
    window.setNeedsRedraw();
    window.renderFrame();
    window.waitUntilFrameCompleted();
}

void BM_HelpDeskList_Open(benchmark::State& state, const std::string& kind) {
    Outbox outbox(kind);
    if (!outbox.fill(true)) {
        state.SkipWithError("the outbox cannot be written");
        return;
    }
    auto window = bench::makeHeadlessPhoneWindow();
    window->makeKeyAndVisible();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window->setRootViewController(nullptr);
        const long before = bench::statusKilobytes("VmRSS:");
        bench::resetPeakMemory();
        state.ResumeTiming();
        auto navigation = openList(*window);
        benchmark::DoNotOptimize(navigation);
        state.PauseTiming();
        peak = std::max(peak, static_cast<double>(bench::statusKilobytes("VmHWM:") - before) / 1024);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
}

void BM_HelpDeskList_ScrollFrame(benchmark::State& state, const std::string& kind) {
    Outbox outbox(kind);
    if (!outbox.fill(true)) {
        state.SkipWithError("the outbox cannot be written");
        return;
    }
    auto window = bench::makeHeadlessPhoneWindow();
    window->makeKeyAndVisible();
    auto navigation = openList(*window);
    auto list = findView<ui::ScrollView>(navigation->topViewController()->view());
    drawFrame(*window); // warm the pipelines and the atlas
    if (!window->compositor() || !list) {
        state.SkipWithError(list ? "no GPU device" : "no list");
        return;
    }
    double y = 0;
    const double start = bench::clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        y += 9; // about 540 points a second at 60 frames a second
        if (y > list->contentSize().height - list->bounds().size.height)
            y = 0;
        list->setContentOffset({0, y});
        drawFrame(*window);
    }
    if (state.iterations() > 0)
        state.counters["cpu_ms"] = (bench::clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - start) * 1e3 /
                                   static_cast<double>(state.iterations());
}

void BM_HelpDeskList_Send(benchmark::State& state, const std::string& kind) {
    Outbox outbox(kind);
    auto window = bench::makeHeadlessPhoneWindow();
    window->makeKeyAndVisible();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!outbox.fill(false)) {
            state.SkipWithError("the outbox cannot be written");
            return;
        }
        auto navigation = openList(*window);
        auto form = hd::NewRequestViewController::make({"Support", {"linux"}});
        navigation->pushViewController(form, false);
        window->layoutIfNeeded();
        form->messageField()->setText(outbox.message());
        drawFrame(*window);
        state.ResumeTiming();
        const double start = bench::clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        if (!form->send()) {
            state.SkipWithError("not sent");
            return;
        }
        navigation->popViewController(false);
        window->layoutIfNeeded();
        drawFrame(*window);
        cpu += bench::clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    }
    if (state.iterations() > 0)
        state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
}

#define LIST_CASES(Family, unit)                                                                             \
    BENCHMARK_CAPTURE(Family, reference, std::string("reference"))->Unit(unit)->Repetitions(5);              \
    BENCHMARK_CAPTURE(Family, million, std::string("million"))->Unit(unit)->Repetitions(5)

LIST_CASES(BM_HelpDeskList_Open, benchmark::kMillisecond);
LIST_CASES(BM_HelpDeskList_ScrollFrame, benchmark::kMillisecond);
LIST_CASES(BM_HelpDeskList_Send, benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // "Family/kind...": each kind against its family's reference.
    return quorbel::bench::ReferenceRatioReporter::runAll(
        argc, argv, "Ratio to the list whose newest request holds 20 characters (goal: at most 2):",
        [](const std::string& name) { return name.find('/') + 1; }, 48);
}
