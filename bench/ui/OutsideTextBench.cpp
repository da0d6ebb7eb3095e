// What a stock photo's photographer name costs the picker when a server makes it hostile: a name of
// 1,000,000 characters, and one letter with 100,000 combining marks, beside a 20-character name in the same
// run. The goal: each within twice the 20-character name. Measured twice, through the picker's real cell:
// - the text work: the cell configured with the name and laid out, and its title's layout and glyph quads
//   made as the title draws them (CPU time);
// - a whole frame of a headless window showing the cell, configured with the name (CPU time of every thread,
//   the software GPU's included).
// Each iteration alternates two names that differ in their first letter, so the name changes every time.
// The ratios to the 20-character name are printed at the end.
//   ui_outside_text_bench

#include <benchmark/benchmark.h>

#include "bench/support/ReferenceRatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImageSources/UnsplashPhotoCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/GlyphAtlas.h"
#include "platform/ui/text/TextLayout.h"

namespace {

using namespace quorbel;

const ui::Rect kCell{8, 8, 180, 240}; // one column of the picker's two on a 375-point screen

// Two names of one kind, differing in their first letter.
std::vector<std::string> namesOf(const std::string& kind) {
    std::vector<std::string> names;
    for (const char* first : {"D", "E"}) {
        std::string name = first;
        if (kind == "reference") {
            name += "orothea Lange Smith"; // 20 characters
        } else if (kind == "million") {
            while (name.size() < 1'000'000)
                name += "orothea Lange Smith ";
            name.resize(1'000'000);
        } else {
            for (int i = 0; i < 100'000; ++i)
                name += "\u0301";
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<UnsplashPhoto> photosOf(const std::string& kind) {
    std::vector<UnsplashPhoto> photos;
    for (std::string& name : namesOf(kind)) {
        UnsplashPhoto photo;
        photo.identifier = "photo";
        photo.size = {3000, 2000};
        photo.user = {"user", std::move(name)};
        photos.push_back(std::move(photo));
    }
    return photos;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_PickerCellText(benchmark::State& state, const std::string& kind) {
    const std::vector<UnsplashPhoto> photos = photosOf(kind);
    auto cell = UnsplashPhotoCell::make();
    cell->setFrame(kCell);
    auto title = cell->userButton.lock()->titleLabel();
    auto& atlas = ui::GlyphAtlas::shared();
    std::size_t i = 0;
    for (auto _ : state) {
        cell->configure(photos[i++ % photos.size()]);
        cell->layoutIfNeeded();
        const ui::Rect bounds = title->bounds();
        ui::TextLayout layout(title->text(), title->font(),
                              {bounds.size.width, title->textAlignment(), title->numberOfLines()});
        atlas.startFrame();
        benchmark::DoNotOptimize(layout.glyphQuads(atlas, 2, bounds));
        atlas.finishFrame();
    }
}

// The cell's title alone, as the cell configures and lays it out: the name given to it (copied outside the
// timing, as the cell's own copies are not the label's work), measured as the cell's button asks, laid out
// in its bounds and its glyph quads made.
void BM_PickerTitleLabel(benchmark::State& state, const std::string& kind) {
    const std::vector<std::string> names = namesOf(kind);
    auto cell = UnsplashPhotoCell::make();
    cell->setFrame(kCell);
    cell->layoutIfNeeded();
    auto title = cell->userButton.lock()->titleLabel();
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, kCell.size.width, title->bounds().size.height));
    label->setFont(title->font());
    label->setTextAlignment(title->textAlignment());
    label->setNumberOfLines(title->numberOfLines());
    auto& atlas = ui::GlyphAtlas::shared();
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string name = names[i++ % names.size()];
        state.ResumeTiming();
        label->setText(std::move(name));
        benchmark::DoNotOptimize(label->intrinsicContentSize());
        const ui::Rect bounds = label->bounds();
        ui::TextLayout layout(label->text(), label->font(),
                              {bounds.size.width, label->textAlignment(), label->numberOfLines()});
        atlas.startFrame();
        benchmark::DoNotOptimize(layout.glyphQuads(atlas, 2, bounds));
        atlas.finishFrame();
    }
}

void BM_PickerCellFrame(benchmark::State& state, const std::string& kind) {
    const std::vector<UnsplashPhoto> photos = photosOf(kind);
    ui::WindowOptions options;
    options.headless = true;
    options.size = ui::Size{375, 667};
    options.scale = 2;
    auto window = ui::Window::make(options);
    auto cell = UnsplashPhotoCell::make();
    cell->setFrame(kCell);
    window->addSubview(cell);
    cell->configure(photos[1]);
    window->renderFrame(); // warm the pipelines and the atlas
    window->waitUntilFrameCompleted();
    std::size_t i = 0;
    const double start = processCpuSeconds();
    for (auto _ : state) {
        cell->configure(photos[i++ % photos.size()]);
        window->setNeedsRedraw();
        window->renderFrame();
        window->waitUntilFrameCompleted();
    }
    if (state.iterations() > 0)
        state.counters["cpu_ms"] =
            (processCpuSeconds() - start) * 1e3 / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(BM_PickerCellText, reference, std::string("reference"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PickerCellText, million, std::string("million"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PickerCellText, marks, std::string("marks"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PickerTitleLabel, reference, std::string("reference"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PickerTitleLabel, million, std::string("million"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PickerTitleLabel, marks, std::string("marks"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PickerCellFrame, reference, std::string("reference"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PickerCellFrame, million, std::string("million"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PickerCellFrame, marks, std::string("marks"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // "Family/kind...": each kind against its family's reference.
    return quorbel::bench::ReferenceRatioReporter::runAll(
        argc, argv, "Ratio to the 20-character name (goal: at most 2):",
        [](const std::string& name) { return name.find('/') + 1; }, 32);
}
