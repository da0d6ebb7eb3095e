/*
 * Resolves a picture for a target from the memory cache, then the disk cache, then the network,
 * and delivers it on the main thread. load records a binding per target with a fresh generation.
 * fetch merges requests for the same memory key into one inFlight_ list, looks on disk on
 * diskQueue_, and otherwise calls download, whose completion decodes on the session's queue.
 * finishFetch fills the memory cache and runs every waiting completion on the main queue, where
 * each compares its generation with the target's binding before delivering.
 */
#include "platform/net/RemoteImageLoader.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/net/URLSession.h"

namespace quorbel::net {

namespace {
RemoteImageLoader::Options withDefaults(RemoteImageLoader::Options options) {
    if (options.diskFolder.empty())
        options.diskFolder = foundation::paths::cachesDirectory() / "remote_images";
    return options;
}
} // namespace

std::shared_ptr<RemoteImageLoader> RemoteImageLoader::shared() {
    // Built once on first call under static initialization; make is required because the loader
    // relies on shared_from_this.
    static const std::shared_ptr<RemoteImageLoader> loader = make({});
    return loader;
}

std::shared_ptr<RemoteImageLoader> RemoteImageLoader::make(Options options) {
    return std::shared_ptr<RemoteImageLoader>(new RemoteImageLoader(withDefaults(std::move(options))));
}

RemoteImageLoader::RemoteImageLoader(Options options)
    : options_(std::move(options)), memory_(options_.memoryCapacityBytes),
      disk_(options_.diskFolder, options_.diskCapacityBytes) {
    URLSessionConfiguration configuration = options_.transfers;
    // The session's byte cap is taken from the decode limits, so download and decode share one
    // maximum.
    configuration.maximumResponseBytes = options_.limits.maximumBytes;
    // Downloads are decoded on the session's queue and disk hits on their own: two decodes at most.
    session_ =
        URLSession::make(configuration, nullptr, foundation::DispatchQueue::makeSerial("RemoteImageLoader"));
    diskQueue_ = foundation::DispatchQueue::makeSerial("RemoteImageLoader.disk");
}

std::string RemoteImageLoader::memoryKey(const URL& url, PixelSize cover) {
    if (cover.width <= 0 || cover.height <= 0)
        return url.absoluteString();
    return url.absoluteString() + "#" + std::to_string(cover.width) + "x" + std::to_string(cover.height);
}

void RemoteImageLoader::load(const std::shared_ptr<void>& target, const std::optional<URL>& url,
                             Delivery deliver, PixelSize cover) {
    if (!target)
        return;
    // An unusable address clears any earlier binding, so a pending fetch for the old address no
    // longer reaches this target.
    if (!url || !url->isHTTP()) {
        bindings_.erase(target.get());
        return;
    }
    // A memory hit delivers synchronously and also clears the binding, so an older pending fetch
    // cannot overwrite this picture later.
    if (auto image = memory_.image(memoryKey(*url, cover))) {
        bindings_.erase(target.get());
        deliver(image);
        return;
    }
    // Each load gets a new generation. A later load on the same target overwrites the binding, so
    // the older callback sees a mismatched generation and drops its image.
    const std::uint64_t generation = nextGeneration_++;
    bindings_[target.get()] = Binding{target, generation};
    // Past 512 bindings, entries whose target has been destroyed are swept out.
    if (bindings_.size() > 512)
        pruneBindings();
    std::weak_ptr<RemoteImageLoader> weakSelf = weak_from_this();
    // The raw pointer is only the map key; the target itself is held weakly, so a pending load
    // does not keep a view alive.
    const void* identity = target.get();
    fetch(*url, cover, [weakSelf, identity, generation, deliver = std::move(deliver)](auto image) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        auto found = self->bindings_.find(identity);
        if (found == self->bindings_.end() || found->second.generation != generation)
            return;
        auto target = found->second.target.lock();
        // The binding is consumed either way; delivery needs a live target and a decoded image, so
        // a failed fetch delivers nothing.
        self->bindings_.erase(found);
        if (target && image)
            deliver(image);
    });
}

void RemoteImageLoader::cancel(const void* target) {
    bindings_.erase(target);
}

void RemoteImageLoader::pruneBindings() {
    std::erase_if(bindings_, [](const auto& entry) { return entry.second.target.expired(); });
}

void RemoteImageLoader::fetch(const URL& url, PixelSize cover, Completion done) {
    const auto key = memoryKey(url, cover);
    {
        std::lock_guard lock(mutex_);
        // The first completion for a key starts the work; later ones only join the list and are
        // served by the same finishFetch.
        auto& waiting = inFlight_[key];
        waiting.push_back(std::move(done));
        if (waiting.size() > 1)
            return;
    }
    // Disk reads and their decoding run on diskQueue_. The disk cache is keyed by the bare
    // address, so one file serves every cover size.
    diskQueue_->async([self = shared_from_this(), url, cover, key] {
        if (auto bytes = self->disk_.data(url.absoluteString())) {
            if (auto image = decodeImage(*bytes, self->options_.limits, cover)) {
                self->finishFetch(key, image);
                return;
            }
        }
        // A missing or undecodable disk copy falls through to the network.
        self->download(url, cover);
    });
}

void RemoteImageLoader::download(const URL& url, PixelSize cover) {
    const auto key = memoryKey(url, cover);
    auto task = session_->dataTask(
        url, [self = shared_from_this(), url, cover, key](const std::optional<Data>& data,
                                                          const std::optional<HTTPURLResponse>& response,
                                                          const std::optional<URLError>& error) {
            std::shared_ptr<const graphics::Image> image;
            if (!error && data && response && response->isSuccess()) {
                image = decodeImage(*data, self->options_.limits, cover);
                // Only bytes that decoded are written to disk, so a body that fails to decode is
                // not stored.
                if (image)
                    self->disk_.store(url.absoluteString(), *data);
            }
            self->finishFetch(key, image);
        });
    // A null task means the session refused it; finishFetch still runs so the waiting completions
    // are not left in inFlight_.
    if (task)
        task->resume();
    else
        finishFetch(key, nullptr);
}

void RemoteImageLoader::finishFetch(const std::string& key, std::shared_ptr<const graphics::Image> image) {
    if (image)
        memory_.insert(key, image);
    std::vector<Completion> waiting;
    {
        std::lock_guard lock(mutex_);
        auto found = inFlight_.find(key);
        if (found != inFlight_.end()) {
            waiting = std::move(found->second);
            inFlight_.erase(found);
        }
    }
    // Completions run on the main queue, the only place bindings_ may be touched.
    foundation::DispatchQueue::main()->async([waiting = std::move(waiting), image] {
        for (const auto& done : waiting)
            done(image);
    });
}

} // namespace quorbel::net
