// Opening and saving a project of 10 layers at 1080 x 1920 (image, mask and displacement map each), beside
// references in the same run. Goals: saving after changing one layer writes only that layer's row, so its
// cost stays close to the raw write of one blob; opening stays within 1.5x of decoding the same 30 PNG blobs
// on all cores (BM_DecodeLayerImagesOnAllCores), its "x_parallel_decode" counter.
#include "Model/ManagedObjects.h"
#include "Model/ProjectModel.h"
#include "Model/ProjectsDataModel.h"
#include "bench/support/PhotoLikeImage.h"
#include "bench/support/StoreBenchHome.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SQLite.h"
#include "platform/store/SQLiteStore.h"
#include "platform/store/ValueSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int layerCount = 10;
constexpr int width = 1080;
constexpr int height = 1920;

using ImagePtr = std::shared_ptr<const quorbel::graphics::Image>;

ImagePtr picture(int seed) {
    return quorbel::bench::photoLikeImage(width, height, seed);
}

// Bytes this process has passed to write(2) and friends so far.
long long bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    return 0;
}

struct Fixture {
    std::filesystem::path folder;
    std::filesystem::path file;
    ImagePtr masks[2];
    std::vector<std::uint8_t> maskPNG[2];

    Fixture() {
        folder = quorbel::bench::makeStoreBenchHome("quorbel-store-bench");
        file = folder / "Projects.sqlite";
        masks[0] = picture(1000);
        masks[1] = picture(2000);
        maskPNG[0] = *quorbel::graphics::encodePNG(*masks[0], quorbel::graphics::PngEncodeOptions::fast());
        maskPNG[1] = *quorbel::graphics::encodePNG(*masks[1], quorbel::graphics::PngEncodeOptions::fast());

        auto container = open();
        ProjectModel model(container, CropTemplate::igStory, nullptr, width, height);
        for (int i = 0; i < layerCount; ++i) {
            auto layer = model.projectMO->addLayer(picture(3 * i));
            layer->setMaskImage(picture(3 * i + 1));
            layer->setDisplaceImage(picture(3 * i + 2));
        }
        if (!model.save()) {
            std::abort();
        }
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::shared_ptr<quorbel::store::PersistentContainer> open() const {
        auto container = ProjectsStore::makeContainer();
        container->persistentStoreDescriptions().front().url = file;
        if (!ProjectsStore::loadStores(*container, [](const auto&) { std::abort(); })) {
            std::abort();
        }
        return container;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Loading the store alone: the integrity check, WAL and schema checks, and the orphan purge.
void BM_LoadStore(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.open());
    }
    state.counters["file_bytes"] = double(std::filesystem::file_size(f.file));
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond);

// The stored PNG blobs of every layer's three images, read straight from the store file.
struct StoredImages {
    std::vector<const quorbel::store::AttributeDescription*> attributes;
    std::vector<quorbel::store::Bytes> blobs;
};

StoredImages storedImages(const Fixture& f) {
    StoredImages stored;
    auto container = f.open();
    auto context = container->viewContext();
    auto projects = context->fetchObjects<ProjectМО>(ProjectМО::fetchRequest());
    ProjectModel model(container, projects.at(0));
    for (const auto& layer : model.layers()) {
        for (const char* key : {"image", "maskImage", "displaceImage"}) {
            const auto index = *layer->entity()->attributeIndex(key);
            stored.attributes.push_back(&layer->entity()->attributes()[index]);
            stored.blobs.push_back(*context->store()->fetchDeferred(*layer->entity(), index, layer->rowID()));
        }
    }
    return stored;
}

// Reference: the same blobs decoded by as many threads as there are cores, nothing else.
double decodeOnAllCores(const StoredImages& stored) {
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < stored.blobs.size(); i = next++) {
                benchmark::DoNotOptimize(
                    quorbel::store::decodeTransformable(*stored.attributes[i], stored.blobs[i]));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodeLayerImagesOnAllCores(benchmark::State& state) {
    const auto stored = storedImages(fixture());
    for (auto _ : state) {
        decodeOnAllCores(stored);
    }
}
BENCHMARK(BM_DecodeLayerImagesOnAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening: the store, the project, and every layer's three images decoded.
void BM_OpenProject(benchmark::State& state) {
    auto& f = fixture();
    const auto stored = storedImages(f);
    double opening = 0, loading = 0, reference = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto container = f.open();
        loading += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto projects = container->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest());
        ProjectModel model(container, projects.at(0));
        std::size_t pixels = 0;
        for (const auto& layer : model.layers()) {
            for (const auto& image : {layer->image(), layer->maskImage(), layer->displaceImage()}) {
                pixels += image ? image->pixels().size() : 0;
            }
        }
        benchmark::DoNotOptimize(pixels);
        opening += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The reference right beside each opening, so both see the same load on the machine.
        state.PauseTiming();
        reference += decodeOnAllCores(stored);
        state.ResumeTiming();
    }
    state.counters["x_parallel_decode"] = opening / reference;
    // The same without loading the store (its integrity check reads the whole file): the project and its
    // images alone.
    state.counters["x_parallel_decode_images"] = (opening - loading) / reference;
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// One layer's mask changed, then saved: PNG encoding of that mask plus the write of that one row.
void BM_SaveOneChangedLayer(benchmark::State& state) {
    auto& f = fixture();
    auto container = f.open();
    auto projects = container->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest());
    ProjectModel model(container, projects.at(0));
    auto layers = model.layers();
    long long written = 0;
    int turn = 0;
    for (auto _ : state) {
        layers[3]->setMaskImage(f.masks[turn++ % 2]);
        auto before = bytesWritten();
        if (!model.save()) {
            state.SkipWithError("save failed");
            break;
        }
        written += bytesWritten() - before;
    }
    state.counters["bytes_written"] = benchmark::Counter(double(written), benchmark::Counter::kAvgIterations);
    state.counters["png_bytes"] = double(f.maskPNG[0].size());
}
BENCHMARK(BM_SaveOneChangedLayer)->Unit(benchmark::kMillisecond)->Iterations(6);

// Reference: the PNG encoding alone (the store's setting), which every save of a changed image pays.
void BM_EncodeMaskPNG(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            quorbel::graphics::encodePNG(*f.masks[0], quorbel::graphics::PngEncodeOptions::fast()));
    }
}
BENCHMARK(BM_EncodeMaskPNG)->Unit(benchmark::kMillisecond);

// Reference: the same PNG blobs written by plain SQLite (same file settings: WAL, full sync), one UPDATE in
// one transaction, alternating like the save above (SQLite skips pages whose bytes do not change).
void BM_RawSQLiteBlobWrite(benchmark::State& state) {
    using namespace quorbel::store::sqlite;
    auto& f = fixture();
    auto db = Database::open((f.folder / "raw.sqlite").string(), Database::Mode::ReadWriteCreate, nullptr);
    db->exec("PRAGMA journal_mode=WAL");
    db->exec("PRAGMA synchronous=FULL");
    db->exec("CREATE TABLE IF NOT EXISTS blobs (id INTEGER PRIMARY KEY, data BLOB)");
    db->exec("INSERT OR IGNORE INTO blobs (id, data) VALUES (1, NULL)");
    long long written = 0;
    int turn = 0;
    for (auto _ : state) {
        auto before = bytesWritten();
        db->exec("BEGIN IMMEDIATE");
        auto update = db->prepare("UPDATE blobs SET data = ? WHERE id = 1", nullptr);
        update->bindBlob(1, f.maskPNG[turn++ % 2]);
        update->step();
        if (!update->status().ok() || !db->exec("COMMIT").ok()) {
            state.SkipWithError(update->status().message.c_str());
            break;
        }
        written += bytesWritten() - before;
    }
    state.counters["bytes_written"] = benchmark::Counter(double(written), benchmark::Counter::kAvgIterations);
    state.counters["png_bytes"] = double(f.maskPNG[0].size());
}
BENCHMARK(BM_RawSQLiteBlobWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
