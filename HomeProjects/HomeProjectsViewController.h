#pragma once

#include <memory>
#include <vector>

#include "HomeProjects/HomeProjectCell.h"
#include "HomeProjects/HomeProjectHeader.h"
#include "HomeProjects/HomeProjectSourceView.h"
#include "HomeProjects/HomeProjectsViewControllerDelegate.h"
#include "HomeProjects/InstagramPopup.h"
#include "HomeProjects/NoProjectsView.h"
#include "ImageSources/CropViewController.h"
#include "ImageSources/PixabayPhotoPicker.h"
#include "ImageSources/UnsplashPhotoPicker.h"
#include "platform/photos/ImagePickerController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/collection/CollectionView.h"

namespace quorbel::ui {
class Control;
class LayoutConstraint;
} // namespace quorbel::ui

class HomeProjectNewView;

// The start screen: the stored projects newest change first, a header with About, a placeholder while
// there are none, and the bottom panel with the new-project tile that opens the panel of sources.
class HomeProjectsViewController : public quorbel::ui::ViewController,
                                   public quorbel::ui::CollectionViewDataSource,
                                   public quorbel::ui::CollectionViewDelegateFlowLayout,
                                   public HomeProjectCellDelegate,
                                   public HomeProjectHeaderDelegate,
                                   public NoProjectsViewDelegate,
                                   public InstagramPopupDelegate,
                                   public HomeProjectSourceDelegate,
                                   public CropViewControllerDelegate,
                                   public PixabayPhotoPickerDelegate,
                                   public quorbel::photos::ImagePickerControllerDelegate,
                                   public UnsplashPhotoPickerDelegate {
public:
    static std::shared_ptr<HomeProjectsViewController> make();
    ~HomeProjectsViewController() override;

    std::weak_ptr<quorbel::ui::View> bottomContainer;
    std::weak_ptr<quorbel::ui::View> bottomContainerSafe;
    std::weak_ptr<quorbel::ui::LayoutConstraint> bottomContainerHeight;
    std::weak_ptr<quorbel::ui::CollectionView> collectionView;
    std::vector<std::shared_ptr<ProjectМО>> projects;
    std::weak_ptr<HomeProjectNewView> newView;
    std::weak_ptr<HomeProjectSourceView> sourceView;
    std::weak_ptr<HomeProjectsViewControllerDelegate> delegate;
    std::shared_ptr<NoProjectsView> noProjectsView;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool prefersStatusBarHidden() const override { return true; }

    void loadProjects();
    void updateEmptyView();
    void openSelectedProject(quorbel::ui::CollectionView& grid, quorbel::ui::IndexPath indexPath);
    void deleteProject(quorbel::ui::IndexPath indexPath);
    virtual void showSourcePanel(quorbel::ui::Control& tile);
    virtual void hideSourcePanel(quorbel::ui::Control& overlay);
    // The dim overlay while the source panel is open.
    std::shared_ptr<quorbel::ui::Control> sourceOverlay() const { return overlay_.lock(); }
    std::shared_ptr<InstagramPopup> instagramPopup() const { return popup_.lock(); }

    // Grid.
    int numberOfItems(quorbel::ui::CollectionView&, int section) override;
    std::shared_ptr<quorbel::ui::CollectionViewCell> cellForItem(quorbel::ui::CollectionView&,
                                                                 quorbel::ui::IndexPath indexPath) override;
    std::shared_ptr<quorbel::ui::CollectionReusableView>
    viewForSupplementaryElement(quorbel::ui::CollectionView&, const std::string& kind,
                                quorbel::ui::IndexPath indexPath) override;
    void didSelectItem(quorbel::ui::CollectionView& grid, quorbel::ui::IndexPath indexPath) override;
    std::optional<quorbel::ui::Size> sizeForItem(quorbel::ui::CollectionView&,
                                                 quorbel::ui::CollectionViewLayout&,
                                                 quorbel::ui::IndexPath) override;
    std::optional<double> minimumLineSpacingForSection(quorbel::ui::CollectionView&,
                                                       quorbel::ui::CollectionViewLayout&, int) override;
    std::optional<quorbel::ui::EdgeInsets> insetForSection(quorbel::ui::CollectionView&,
                                                           quorbel::ui::CollectionViewLayout&, int) override;
    std::optional<quorbel::ui::Size> referenceSizeForHeader(quorbel::ui::CollectionView&,
                                                            quorbel::ui::CollectionViewLayout&, int) override;

    // Cells, header, placeholder, pop-up.
    void showProjectOptions(HomeProjectCell& cell) override;
    std::shared_ptr<quorbel::ui::ViewController> aboutPresenter() override;
    void openTutorialsPage() override;
    void closeInstagramPopup(InstagramPopup& popup) override;
    void followInstagram() override;

    // Sources (HomeProjectsSources.cpp).
    void sourceDidSelectPhotos() override;
    void sourceDidSelectUnsplash() override;
    void sourceDidSelectPixabay() override;
    void sourceDidSelectBlank() override;
    void didSelectImage(PixabayPhotoPicker& picker, const PixabayImage& image) override;
    // The photo library: the picker when access was ever decided (even refused), else asks first and shows
    // the "Photos" alert when refused.
    void presentPhotoLibrary();
    void
    imagePickerControllerDidFinishPickingMediaWithInfo(quorbel::photos::ImagePickerController& picker,
                                                       const quorbel::photos::ImagePickerInfo& info) override;
    void presentStockPhotoPicker();
    void didSelectPhotos(UnsplashPhotoPicker& picker, const std::vector<UnsplashPhoto>& photos) override;
    // Opens the photographer's profile page outside the app; the picker stays.
    void didSelectUser(UnsplashPhotoPicker& picker, const UnsplashUser& user) override;
    // The library the Photos source uses (tests give their own).
    std::shared_ptr<quorbel::photos::PhotoLibrary> photoLibrary;
    // Hands the first result of each crop screen to the root controller; later reports of the same screen
    // (a second tap on Done) are ignored, so one crop makes one project.
    void didCrop(CropViewController& controller, std::shared_ptr<const quorbel::graphics::Image> image,
                 std::optional<CropModel::Crop> crop, quorbel::ui::Size size) override;
    // Presents the crop screen on `image` (blank canvas without one).
    void presentCrop(std::shared_ptr<const quorbel::graphics::Image> image);
    // Presents the download screen, then downloads `url` and continues to the crop screen with the image.
    void presentDownload(std::optional<std::string> url);

protected:
    HomeProjectsViewController();

private:
    std::shared_ptr<HomeProjectsViewController> self();
    void addNewProjectTile(bool fadeIn);
    void pinToEdges(const std::shared_ptr<quorbel::ui::View>& view);
    void showInstagramPopup();

    std::shared_ptr<quorbel::ui::CollectionView> grid_;
    std::shared_ptr<quorbel::ui::View> bottom_;
    std::shared_ptr<quorbel::ui::View> bottomSafe_;
    std::shared_ptr<quorbel::ui::LayoutConstraint> bottomHeight_;
    std::weak_ptr<quorbel::ui::Control> overlay_;
    std::weak_ptr<InstagramPopup> popup_;
    std::weak_ptr<CropViewController> handedOverCrop_;
};
