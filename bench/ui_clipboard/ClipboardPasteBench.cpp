// What a paste from another program costs on X beside the same paste from the process-local clipboard, and
// what handing 20 MB over through the X clipboard costs beside moving the same bytes through the server
// plainly (written to a property and read back, chunk by chunk, by one client, which cannot overlap a
// chunk's reading with the next one's writing as two clients do). The other program is a second holder of
// the CLIPBOARD on connections of its own. Goals: a paste of a million characters (Hebrew, about 1.9 MB,
// handed over in chunks) shows within a second; a hand-over costs no more than the plain round trips.
// The ratios, the cheapest of five repetitions each, are printed at the end. Needs an X display:
//   xvfb-run -a bench/ui_clipboard/ui_clipboard_paste_bench

#include <benchmark/benchmark.h>

#include "bench/support/ReferenceRatioReporter.h"

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/ui/Window.h"
#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/x11/X11Selection.h"
#include "platform/ui/x11/XcbConnection.h"

namespace {

using namespace quorbel;
using Clock = std::chrono::steady_clock;

// A million characters, about 1.9 MB.
std::string millionCharacters() {
    const std::string words = "שָׁלוֹם עולם grüße "; // 19 characters
    std::string text;
    for (std::size_t characters = 0; characters < 1'000'000; characters += 19)
        text += words;
    return text;
}

std::string bytesOf(std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += "שלום עולם grüße 0123456789\n";
    return text;
}

// SDL's X video up, as in the app, for as long as this lives.
struct DesktopVideo {
    bool up = false;
    DesktopVideo() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~DesktopVideo() {
        if (up)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// A field or a message area being edited in a headless window, empty.
struct Editing {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::EditableTextControl> control;

    explicit Editing(bool field) {
        ui::WindowOptions options;
        options.headless = true;
        options.size = ui::Size{375, 667};
        options.scale = 2;
        window = ui::Window::make(options);
        if (field)
            control = std::make_shared<ui::TextField>(ui::Rect{8, 100, 359, 34});
        else
            control = ui::TextView::make(ui::Rect{16, 200, 343, 200});
        window->addSubview(control);
        window->layoutIfNeeded();
        control->becomeFirstResponder();
    }
    ~Editing() { ui::TextInput::shared().setFirstResponder(nullptr); }
    void empty() const {
        if (auto f = std::dynamic_pointer_cast<ui::TextField>(control))
            f->setText("");
        else if (auto v = std::dynamic_pointer_cast<ui::TextView>(control))
            v->setText("");
    }
};

void BM_Paste(benchmark::State& state, bool field, bool fromX) {
    const std::string text = millionCharacters();
    std::unique_ptr<DesktopVideo> video;
    std::unique_ptr<ui::x11::X11Selection> otherProgram;
    if (fromX) {
        video = std::make_unique<DesktopVideo>();
        otherProgram = ui::x11::X11Selection::open(nullptr);
        if (!video->up || !otherProgram || !otherProgram->setText(text)) {
            state.SkipWithError("no X display");
            return;
        }
    } else {
        ui::Clipboard::setString(text);
    }
    Editing editing(field);
    for (auto _ : state) {
        const auto start = Clock::now();
        ui::TextInput::shared().paste();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        editing.empty();
    }
}

// The bytes written to a property of a window and read back with its deletion, a chunk at a time.
void throughTheServer(const ui::x11::XcbConnection& connection, xcb_window_t window,
                      const std::string& bytes) {
    xcb_connection_t* c = connection.get();
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (std::size_t sent = 0; sent < bytes.size(); sent += kChunk) {
        const std::size_t count = std::min(kChunk, bytes.size() - sent);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_CUT_BUFFER0, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(count), bytes.data() + sent);
        const ui::x11::XcbPointer<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 1, window, XCB_ATOM_CUT_BUFFER0,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr));
        benchmark::DoNotOptimize(reply.get());
    }
}

void BM_Transfer(benchmark::State& state, bool bySelection) {
    const std::string bytes = bytesOf(20'000'000);
    const auto holder = ui::x11::X11Selection::open(nullptr);
    const auto reader = ui::x11::X11Selection::open(nullptr);
    const auto plain = ui::x11::XcbConnection::open(nullptr);
    if (!holder || !reader || !plain || !holder->setText(bytes)) {
        state.SkipWithError("no X display");
        return;
    }
    const xcb_window_t window = plain->makeHiddenWindow();
    for (auto _ : state) {
        const auto start = Clock::now();
        if (bySelection) {
            const std::optional<std::string> got = reader->text();
            if (!got || got->size() != bytes.size())
                state.SkipWithError("the transfer failed");
        } else {
            throughTheServer(*plain, window, bytes);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

BENCHMARK_CAPTURE(BM_Paste, field_reference, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_CAPTURE(BM_Paste, field_fromX, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_CAPTURE(BM_Paste, message_reference, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_CAPTURE(BM_Paste, message_fromX, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transfer, 20MB_reference, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transfer, 20MB_selection, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    // "Family/what_kind...": each kind against the reference of the same family and subject.
    return quorbel::bench::ReferenceRatioReporter::runAll(
        argc, argv,
        "Ratio to the same bytes without the X clipboard's protocol (paste goal: within a second):",
        [](const std::string& name) { return name.find('_', name.find('/') + 1) + 1; }, 40);
}
