#include "HomeProjects/HomeProjectsViewController.h"

// The new-project sources. Each ends in the root controller's createProject once the crop screen delivers.

void HomeProjectsViewController::sourceDidSelectPhotos() {}
void HomeProjectsViewController::sourceDidSelectUnsplash() {}
void HomeProjectsViewController::sourceDidSelectPixabay() {}

void HomeProjectsViewController::sourceDidSelectBlank() {
    auto d = delegate.lock();
    if (!d)
        return;
    CropModel crops;
    d->createProject(*this, nullptr, crops.ratios.front(), 2000, 2000);
}
