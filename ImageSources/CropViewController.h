#pragma once

#include "ImageSources/CropGeometry.h"
#include "ImageSources/CropSegmentView.h"
#include "Model/CropModel.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/collection/CollectionView.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace quorbel::ui {
class Control;
class ImageView;
class LayoutConstraint;
class PanGestureRecognizer;
} // namespace quorbel::ui

class CropViewController;

// The crop screen's result. The screen does not dismiss itself: the receiver dismisses it and creates the
// project (through the shell).
class CropViewControllerDelegate {
public:
    virtual ~CropViewControllerDelegate() = default;
    // `image` is none for a blank canvas; `size` is the output in pixels.
    virtual void didCrop(CropViewController& controller,
                         std::shared_ptr<const quorbel::graphics::Image> image,
                         std::optional<CropModel::Crop> crop, quorbel::ui::Size size) = 0;
};

// The full-screen step between a source and a new project: the image (or a checkered blank canvas) with
// a crop window, a strip of ratio and template entries and a switch between the two lists. Done renders
// what lies under the window at the entry's output size and reports it once (or, when it cannot be drawn,
// says so in an alert and reports nothing); Cancel dismisses and tells nobody. Present it over full
// screen after setting `delegate` and, unless the project starts blank, `image` (upright).
class CropViewController : public quorbel::ui::ViewController,
                           public quorbel::ui::CollectionViewDataSource,
                           public quorbel::ui::CollectionViewDelegateFlowLayout,
                           public CropSegmentViewDelegate {
public:
    static std::shared_ptr<CropViewController> make();

    static constexpr double panZone = 80;
    // Free edges never bring the window below this side, in points.
    static constexpr double minimumWindowSide = 44;

    double maxRatioImageSize = 2000;
    std::weak_ptr<CropViewControllerDelegate> delegate;
    std::shared_ptr<const quorbel::graphics::Image> image;
    CropModel model;
    std::optional<CropModel::Crop> selectedCrop;
    std::vector<CropModel::Crop> currentCrops;

    // Outlets of the "CropViewController" layout.
    std::weak_ptr<quorbel::ui::ImageView> imageView;
    std::weak_ptr<quorbel::ui::View> middleContainer;
    std::weak_ptr<quorbel::ui::View> cropWindow;
    std::weak_ptr<quorbel::ui::LayoutConstraint> cropTrailing;
    std::weak_ptr<quorbel::ui::LayoutConstraint> cropLeading;
    std::weak_ptr<quorbel::ui::LayoutConstraint> cropTop;
    std::weak_ptr<quorbel::ui::LayoutConstraint> cropBottom;
    std::weak_ptr<quorbel::ui::CollectionView> collectionView;
    std::weak_ptr<quorbel::ui::View> cropSegmentContainer;
    std::shared_ptr<CropSegmentView> cropSegment;
    std::array<bool, 4> panFlags{}; // top, leading, bottom, trailing
    bool panAll = false;
    bool panLockeResize = true;

    virtual void onCancel(quorbel::ui::Control& sender);
    virtual void onDone(quorbel::ui::Control& sender);
    virtual void handlePan(quorbel::ui::PanGestureRecognizer& gesture);
    virtual quorbel::ui::Point keepWindowInside();
    virtual void applyCrop(std::optional<quorbel::ui::Size> size, std::optional<double> ratio);
    virtual void clampFlaggedEdges();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    bool prefersStatusBarHidden() const override { return true; }

    // The four insets as the constraints hold them.
    CropGeometry::Insets insets() const;
    void setInsets(const CropGeometry::Insets& insets);
    // Whether Done has handed a result over (it does so once).
    bool hasReported() const { return reported_; }

    // Collection view data source and flow-layout delegate.
    int numberOfSections(quorbel::ui::CollectionView&) override { return 1; }
    int numberOfItems(quorbel::ui::CollectionView&, int section) override;
    std::shared_ptr<quorbel::ui::CollectionViewCell> cellForItem(quorbel::ui::CollectionView&,
                                                                 quorbel::ui::IndexPath indexPath) override;
    std::optional<quorbel::ui::Size> sizeForItem(quorbel::ui::CollectionView&,
                                                 quorbel::ui::CollectionViewLayout&,
                                                 quorbel::ui::IndexPath) override;
    std::optional<double> minimumInteritemSpacingForSection(quorbel::ui::CollectionView&,
                                                            quorbel::ui::CollectionViewLayout&,
                                                            int) override {
        return 13;
    }
    // In a sideways strip the gap between neighbours is the line spacing: the same 13 points.
    std::optional<double> minimumLineSpacingForSection(quorbel::ui::CollectionView&,
                                                       quorbel::ui::CollectionViewLayout&, int) override {
        return 13;
    }
    std::optional<quorbel::ui::EdgeInsets> insetForSection(quorbel::ui::CollectionView&,
                                                           quorbel::ui::CollectionViewLayout&, int) override;
    void didSelectItem(quorbel::ui::CollectionView&, quorbel::ui::IndexPath indexPath) override;

    void segmentChanged(int index) override;

protected:
    CropViewController();

private:
    std::shared_ptr<quorbel::ui::View> loadFromNib();
    void makeButtons(const std::shared_ptr<quorbel::ui::View>& root);
    void makeImageArea(const std::shared_ptr<quorbel::ui::View>& root);
    void makeCropWindow(const std::shared_ptr<quorbel::ui::ImageView>& imageArea);
    void makeStrip(const std::shared_ptr<quorbel::ui::View>& root);
    void beginPan(quorbel::ui::PanGestureRecognizer& gesture);
    // The image view follows the screen's size: the window keeps its place on the picture (and a ratio
    // entry's window its ratio) by scaling its insets along.
    void keepWindowOnPicture();
    void reportBlank();
    void reportImage();
    void presentCropFailure();

    std::shared_ptr<quorbel::ui::View> doneButton_;
    std::shared_ptr<quorbel::ui::View> cancelButton_;
    std::shared_ptr<quorbel::ui::LayoutConstraint> aspectConstraint_;
    std::vector<std::shared_ptr<quorbel::ui::LayoutConstraint>> cropConstraints_;
    bool reported_ = false;
    // The image view's size at the last layout.
    std::optional<quorbel::ui::Size> laidOutImageSize_;
};
