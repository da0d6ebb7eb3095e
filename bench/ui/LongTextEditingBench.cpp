// What editing costs in a search field and in the help-desk message area holding a million characters (one
// paragraph, or ten thousand paragraphs of a hundred), beside the same holding 20 characters in the same run.
// The goal: each within twice the 20-character text. Measured through the real controls in a headless
// window, at the end of the text where a paste leaves the caret:
// - one letter typed (the thread's CPU time; the letter is rubbed out again outside the timing);
// - one caret move (Left and Right in turn), and beside a letter with ten thousand marks in the field;
// - one word move (Ctrl+Left and Ctrl+Right in turn; also in a million letters with no space);
// - one frame drawn (CPU time of every thread, the software GPU's included);
// and a paste of a million characters into the empty control (goal: within a second on a quiet machine).
// The ratios to the 20-character text, the cheapest of five repetitions each, are printed at the end.
//   ui_long_text_editing_bench

#include <benchmark/benchmark.h>

#include "bench/support/ClockSeconds.h"
#include "bench/support/ReferenceRatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"

namespace {

using namespace quorbel;

const ui::Rect kField{8, 100, 359, 34};     // the search bar's field on a 375-point screen
const ui::Rect kMessage{16, 200, 343, 200}; // the message area of the help-desk request

std::string textOf(const std::string& kind) {
    const std::string words = "orothea Lange Smith "; // 20 characters
    if (kind == "reference")
        return words;
    std::string text;
    if (kind == "marks") { // a letter with ten thousand combining marks after the words
        text = words + "e";
        for (int i = 0; i < 10'000; ++i)
            text += "\u0301";
    } else if (kind == "million") {
        while (text.size() < 1'000'000)
            text += words;
    } else { // ten thousand paragraphs of a hundred characters
        for (int i = 0; i < 10'000; ++i)
            text += words + words + words + words + words.substr(0, 19) + "\n";
    }
    return text;
}

// A headless window holding a field or a message area being edited, with `text` in it.
struct Editing {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::EditableTextControl> control;

    Editing(bool field, const std::string& text) {
        ui::WindowOptions options;
        options.headless = true;
        options.size = ui::Size{375, 667};
        options.scale = 2;
        window = ui::Window::make(options);
        if (field) {
            auto f = std::make_shared<ui::TextField>(kField);
            window->addSubview(f);
            window->layoutIfNeeded();
            f->setText(text);
            control = f;
        } else {
            auto v = ui::TextView::make(kMessage);
            window->addSubview(v);
            window->layoutIfNeeded();
            v->setText(text);
            control = v;
        }
        control->becomeFirstResponder();
        window->renderFrame(); // warm the pipelines and the atlas
        window->waitUntilFrameCompleted();
    }
    ~Editing() { ui::TextInput::shared().setFirstResponder(nullptr); }
};

void BM_Typing(benchmark::State& state, bool field, const std::string& kind) {
    Editing editing(field, textOf(kind));
    auto& input = ui::TextInput::shared();
    for (auto _ : state) {
        const double start = bench::clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        input.insertText("x");
        state.SetIterationTime(bench::clockSeconds(CLOCK_THREAD_CPUTIME_ID) - start);
        input.deleteBackward();
    }
}

void BM_CaretMove(benchmark::State& state, bool field, const std::string& kind) {
    Editing editing(field, textOf(kind));
    auto& input = ui::TextInput::shared();
    std::size_t i = 0;
    for (auto _ : state)
        input.moveCaret(i++ % 2 == 0 ? ui::CaretMove::left : ui::CaretMove::right);
}

void BM_Frame(benchmark::State& state, bool field, const std::string& kind) {
    Editing editing(field, textOf(kind));
    const double start = bench::clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        editing.window->setNeedsRedraw();
        editing.window->renderFrame();
        editing.window->waitUntilFrameCompleted();
    }
    if (state.iterations() > 0)
        state.counters["cpu_ms"] = (bench::clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - start) * 1e3 /
                                   static_cast<double>(state.iterations());
}

void BM_Paste(benchmark::State& state, bool field, const std::string& kind) {
    Editing editing(field, "");
    ui::Clipboard::setString(textOf(kind));
    for (auto _ : state) {
        ui::TextInput::shared().paste();
        state.PauseTiming();
        if (field)
            std::static_pointer_cast<ui::TextField>(editing.control)->setText("");
        else
            std::static_pointer_cast<ui::TextView>(editing.control)->setText("");
        state.ResumeTiming();
    }
}

#define QUORBEL_EDITING_BENCH(function, control, isField, kind)                                              \
    BENCHMARK_CAPTURE(function, control##_##kind, isField, std::string(#kind))

// Five repetitions of each, in controls made anew: the ratios take the cheapest.
#define QUORBEL_REPEATED_BENCH(function, control, isField, kind, ...)                                        \
    QUORBEL_EDITING_BENCH(function, control, isField, kind)                                                  \
        ->Unit(benchmark::kMicrosecond)                                                                      \
        ->Repetitions(5) __VA_ARGS__

#define QUORBEL_EDITING_FAMILY(function, ...)                                                                \
    QUORBEL_REPEATED_BENCH(function, field, true, reference, __VA_ARGS__);                                   \
    QUORBEL_REPEATED_BENCH(function, field, true, million, __VA_ARGS__);                                     \
    QUORBEL_REPEATED_BENCH(function, message, false, reference, __VA_ARGS__);                                \
    QUORBEL_REPEATED_BENCH(function, message, false, million, __VA_ARGS__);                                  \
    QUORBEL_REPEATED_BENCH(function, message, false, paragraphs, __VA_ARGS__)

QUORBEL_EDITING_FAMILY(BM_Typing, ->UseManualTime());
QUORBEL_EDITING_FAMILY(BM_CaretMove);
QUORBEL_REPEATED_BENCH(BM_CaretMove, field, true, marks);
QUORBEL_EDITING_FAMILY(BM_Frame, ->UseRealTime());
QUORBEL_EDITING_BENCH(BM_Paste, field, true, million)->Unit(benchmark::kMillisecond)->Iterations(3);
QUORBEL_EDITING_BENCH(BM_Paste, message, false, million)->Unit(benchmark::kMillisecond)->Iterations(3);
QUORBEL_EDITING_BENCH(BM_Paste, message, false, paragraphs)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Word moves: Ctrl+Left and Ctrl+Right in turn, in a million letters with no space (one word that
// ---- never ends) beside the 20 characters of words, each in the same control.

std::string wordMoveTextOf(const std::string& kind) {
    return kind == "letters" ? std::string(1'000'000, 'a') : textOf(kind);
}

void BM_WordMove(benchmark::State& state, bool field, const std::string& kind) {
    Editing editing(field, wordMoveTextOf(kind));
    auto& input = ui::TextInput::shared();
    std::size_t i = 0;
    for (auto _ : state)
        input.moveCaret(i++ % 2 == 0 ? ui::CaretMove::wordLeft : ui::CaretMove::wordRight);
}

QUORBEL_REPEATED_BENCH(BM_WordMove, field, true, reference);
QUORBEL_REPEATED_BENCH(BM_WordMove, field, true, million);
QUORBEL_REPEATED_BENCH(BM_WordMove, field, true, letters);
QUORBEL_REPEATED_BENCH(BM_WordMove, message, false, reference);
QUORBEL_REPEATED_BENCH(BM_WordMove, message, false, million);
QUORBEL_REPEATED_BENCH(BM_WordMove, message, false, letters);

// ---- End of the word moves.

} // namespace

int main(int argc, char** argv) {
    // "Family/control_kind...": each kind against the same control's reference.
    return quorbel::bench::ReferenceRatioReporter::runAll(
        argc, argv, "Ratio to the same control holding 20 characters (goal: at most 2):",
        [](const std::string& name) { return name.find('_', name.find('/') + 1) + 1; }, 52);
}
