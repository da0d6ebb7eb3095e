#pragma once

#include "platform/media/AssetWriterInput.h"
#include "platform/media/MetadataItem.h"

#include <memory>

namespace quorbel::media {

// Appends timed metadata groups to a metadata input. Each group becomes one sample of the track; its
// items must match keys of the input's format description (identifier and data type).
class AssetWriterInputMetadataAdaptor {
public:
    static std::shared_ptr<AssetWriterInputMetadataAdaptor> make(std::shared_ptr<AssetWriterInput> input);

    const std::shared_ptr<AssetWriterInput>& assetWriterInput() const { return input_; }
    bool appendTimedMetadataGroup(const TimedMetadataGroup& group);

private:
    explicit AssetWriterInputMetadataAdaptor(std::shared_ptr<AssetWriterInput> input)
        : input_(std::move(input)) {}
    std::shared_ptr<AssetWriterInput> input_;
};

} // namespace quorbel::media
