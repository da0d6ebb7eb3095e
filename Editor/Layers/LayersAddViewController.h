#pragma once

#include <memory>

#include "Editor/Layers/LayersExtendedMenuViewController.h"

// The layers strip: it presents the pickers the add menu makes (so it is a view controller and the pickers'
// delegate) and the stock-photo picker.
class LayersAddViewControllerDelegate {
public:
    virtual ~LayersAddViewControllerDelegate() = default;
    virtual void presentUnsplashPicker() = 0;
};

// The add-layer pop-up (230 × 70) beside the strip's add button: Pixabay, Unsplash and Photos rows. Each row
// closes the menu, then has the strip present its source.
class LayersAddViewController : public LayersExtendedMenuViewController {
public:
    static std::shared_ptr<LayersAddViewController> make();

    std::weak_ptr<LayersAddViewControllerDelegate> addDelegate;

    void buildOptions() override;
    virtual void presentPixabay();
    virtual void presentUnsplash();
    virtual void presentPhotos();
    void onPixabay(LayersExtendedOption& sender);
    void onUsplash(LayersExtendedOption& sender);
    void onPhotos(LayersExtendedOption& sender);

protected:
    LayersAddViewController() = default;
};
