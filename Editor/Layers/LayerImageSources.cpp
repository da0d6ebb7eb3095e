/*
 * A single slot for the installed sources, empty until the app assigns one.
 */
#include "Editor/Layers/LayerImageSources.h"

std::shared_ptr<LayerImageSources>& LayerImageSources::shared() {
    static std::shared_ptr<LayerImageSources> sources;
    return sources;
}
