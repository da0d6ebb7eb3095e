// What answers from a hostile server cost the app, as peak resident memory of this process:
//   hostile_server_memory grid     a search whose 30 previews each declare 7071 x 7071 pixels (a flat
//                                  PNG of about 200 KB on the wire), every cell on screen at once;
//   hostile_server_memory search   a search answered with a 200 MB body of valid JSON.
// The server runs in this process on 127.0.0.1 and makes its bodies on the fly, so the figures are the
// app's. The peak is measured from just before the search (fixtures made, /proc/self/clear_refs reset).

#include "ImageSources/ImageSourcesSettings.h"
#include "ImageSources/PixabayCollectionViewCell.h"
#include "ImageSources/PixabayPickerViewController.h"
#include "ImageSources/PixabayRequest.h"
#include "bench/support/ProcessMemory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"
#include "tests/support/LoopbackServer.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorbel;
using bench::resetPeakMemory;
using bench::statusKilobytes;

// Reads the peak (VmHWM) and current (VmRSS) fields through statusKilobytes and prints them beside
// the caller's baseline. Each figure is divided by 1024 and truncated, so anything under 1024
// prints as 0 MB.
void report(const char* what, long baseline) {
    const long peak = statusKilobytes("VmHWM:");
    std::printf("%s: resident before %ld MB, peak %ld MB, now %ld MB\n", what, baseline / 1024, peak / 1024,
                statusKilobytes("VmRSS:") / 1024);
}

// Writes the most significant byte first, as PNG needs for chunk lengths, image sizes and CRCs:
// 7071 = 0x00001B9F becomes 00 00 1B 9F.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts only the data. The CRC covers the four type bytes and the data but not the
// length, which is why `start` is taken after the length is written.
void appendChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, out.size() - start)));
}

// A flat RGB PNG of side × side, deflated row by row without ever holding the pixels.
std::vector<std::uint8_t> flatPNG(std::uint32_t side) {
    // The fixed eight-byte PNG signature that every PNG file begins with.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    appendBigEndian(header, side);
    appendBigEndian(header, side);
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods 0.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    // Each scanline is a filter byte, left at 0 (none) by the zeroed vector, followed by 3 bytes
    // per pixel. For 7071 that is 21,214 bytes, and the same row is fed 7071 times, so the roughly
    // 150 MB of raw pixels never exist at once.
    std::vector<std::uint8_t> row(1 + 3 * static_cast<std::size_t>(side));
    for (std::size_t i = 1; i < row.size(); i += 3)
        row[i] = 40, row[i + 1] = 120, row[i + 2] = 200;
    // Zero-initialising leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
    z_stream stream{};
    deflateInit(&stream, 9);
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> buffer(1 << 16);
    // Runs side + 1 times: the last pass gives no input and asks for Z_FINISH, which flushes what
    // is pending and ends the stream.
    for (std::uint32_t y = 0; y <= side; ++y) {
        const bool last = y == side;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // Drains output in 64 KiB pieces. A buffer filled to the last byte (avail_out == 0) may
        // mean more output is waiting, so it loops. A partly filled buffer means this input has
        // produced all it will.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), buffer.data(),
                              buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    // The whole deflate stream goes into a single IDAT chunk, followed by an IEND chunk with no
    // data.
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

bool runUntil(const std::function<bool()>& done, double seconds) {
    return foundation::RunLoop::main().runUntil(done, seconds);
}

int grid(testing::LoopbackServer& server) {
    // Built before the baseline is read, so the 200 KB-or-so fixture is not counted in the peak.
    const auto preview = flatPNG(7071);
    std::printf("preview: 7071 x 7071 PNG of %zu KB\n", preview.size() / 1024);
    std::string answer = R"({"hits":[)";
    for (int i = 0; i < 30; ++i) {
        const auto path = "/preview/" + std::to_string(i) + ".png";
        server.serveBytes(path, preview, "image/png");
        // Each hit declares the same 7071 × 7071 that the PNG header carries, so the declared size
        // and the decoded header agree.
        answer += (i ? "," : "") + std::string(R"({"previewURL":")") + server.url(path) +
                  R"(","imageWidth":7071,"imageHeight":7071})";
    }
    server.serveText("/api/", answer + "]}", "application/json");

    ui::WindowOptions options;
    options.headless = true;
    // At 375 × 3000 points all 30 cells of the two-column grid are laid out on screen together.
    options.size = ui::Size{375, 3000}; // every one of the 30 cells on screen
    options.scale = 2;
    auto window = ui::Window::make(options);
    auto screen = PixabayPickerViewController::make();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    // Read after the window and picker exist and just before the peak is reset, so the reported
    // peak covers only the search, the downloads and the decoding.
    const long baseline = statusKilobytes("VmRSS:");
    resetPeakMemory();
    auto bar = screen->searchController()->searchBar;
    bar->setText("hostile");
    screen->searchBarSearchButtonClicked(*bar);
    auto cells = screen->collectionView();
    // The first wait, capped at 60 s, lasts until all 30 hits are items in the grid. If it times
    // out the run fails with status 1.
    if (!runUntil([&] { return cells->numberOfItems(0) == 30; }, 60))
        return 1;
    const auto start = std::chrono::steady_clock::now();
    int shown = 0;
    // The second wait, capped at 600 s, lays out the grid on each pass and recounts the visible
    // cells whose image view holds an image. The final count, not this call's result, decides the
    // exit status.
    runUntil(
        [&] {
            cells->layoutIfNeeded();
            shown = 0;
            for (const auto& cell : cells->visibleCells())
                if (auto item = std::dynamic_pointer_cast<PixabayCollectionViewCell>(cell))
                    shown += item->imageView.lock()->image() != nullptr;
            return shown == 30;
        },
        600);
    std::printf("%d previews shown in %.1f s\n", shown,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    report("grid of 30 previews declaring 7071 x 7071", baseline);
    return shown == 30 ? 0 : 1;
}

int search(testing::LoopbackServer& server) {
    // {"hits":[hit,hit,...]} of 200 MB without a length, made piece by piece as it is sent.
    server.get("/api/", [](const httplib::Request&, httplib::Response& response) {
        const std::string hit =
            R"({"previewURL":"http://127.0.0.1/p.png","imageWidth":640,"imageHeight":427})";
        // The provider lambda is not mutable and may be copied, so the count of hits sent lives
        // behind a shared pointer that every copy and every call shares.
        auto sent = std::make_shared<std::size_t>(0);
        // The hit is 74 bytes, plus 1 for its comma, so 200 MiB / 75 gives 2,796,202 hits. At up
        // to 4096 hits per call that takes 683 calls, plus one more that closes the array.
        const std::size_t total = (std::size_t{200} << 20) / (hit.size() + 1);
        response.set_chunked_content_provider("application/json",
                                              [hit, sent, total](size_t, httplib::DataSink& sink) {
                                                  // The body is chunked with no length, so the client
                                                  // cannot know its size up front. Only after the last
                                                  // hit is the array closed and the sink marked done.
                                                  if (*sent == total) {
                                                      sink.write("]}", 2);
                                                      sink.done();
                                                      return true;
                                                  }
                                                  // The first piece opens the object, and every hit
                                                  // after the very first is preceded by a comma, which
                                                  // keeps the body valid JSON.
                                                  std::string piece = *sent == 0 ? R"({"hits":[)" : "";
                                                  for (int i = 0; i < 4096 && *sent < total; ++i, ++*sent)
                                                      piece += (*sent ? "," : "") + hit;
                                                  sink.write(piece.data(), piece.size());
                                                  return true;
                                              });
    });
    const long baseline = statusKilobytes("VmRSS:");
    resetPeakMemory();
    auto request = PixabayRequest::make("hostile");
    request->fetch();
    // The result of the wait is not checked; the record count and the memory figures are printed
    // either way.
    runUntil([&] { return !request->isFetching(); }, 600);
    std::printf("records kept: %zu\n", request->images().size());
    report("search answered with 200 MB of JSON", baseline);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // Any mode other than grid or search prints the usage line and exits with status 2.
    if (mode != "grid" && mode != "search") {
        std::fprintf(stderr, "usage: hostile_server_memory grid|search\n");
        return 2;
    }
    // A home directory of its own under the temp directory, named with the process id, is set
    // before any settings are read, so runs side by side do not share files.
    const auto home =
        std::filesystem::temp_directory_path() / ("quorbel-hostile-" + std::to_string(::getpid()));
    ::setenv("QUORBEL_HOME", home.c_str(), 1);
    ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                     "resources");
    testing::LoopbackServer server;
    auto settings = ImageSourcesSettings::current();
    // Points the stock-image API at the loopback server's /api/ route, with a placeholder key.
    settings.pixabayAPIURL = server.url("/api/");
    settings.pixabayAPIKey = "key";
    ImageSourcesSettings::setCurrent(settings);
    const int status = mode == "grid" ? grid(server) : search(server);
    // The error_code overload keeps a failed cleanup from throwing, so the mode's status is still
    // returned.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
