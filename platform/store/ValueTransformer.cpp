/*
 * Keeps the process-wide map from names to transformers behind one mutex, so registration and
 * lookup may come from any thread.
 */
#include "platform/store/ValueTransformer.h"

#include <map>
#include <mutex>

namespace quorbel::store {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ValueTransformer>> transformers;
};
Registry& registry() {
    static Registry instance;
    return instance;
}
} // namespace

void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer,
                                           const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A null transformer erases the name, so a lookup never returns a registered null; an unknown
    // name gives nullptr.
    if (transformer) {
        r.transformers[name] = std::move(transformer);
    } else {
        r.transformers.erase(name);
    }
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformer(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.transformers.find(name);
    return it == r.transformers.end() ? nullptr : it->second;
}

} // namespace quorbel::store
