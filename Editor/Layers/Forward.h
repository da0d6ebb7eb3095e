#pragma once

// Every type of the layers strip, its per-layer and add-layer pop-ups, their image sources and the layer
// memory guard.
class LayerCollectionViewCell;
class LayerImageDownloader;
class LayerImagePickerDelegate;
class LayerImageSources;
class LayerMemoryGuard;
class LayerPixabayPickerDelegate;
class LayerStockPhotoPickerDelegate;
class LayersAddViewController;
class LayersAddViewControllerDelegate;
class LayersExtendedMenuAnimationController;
class LayersExtendedMenuPresentationController;
class LayersExtendedMenuTransitionDelegate;
class LayersExtendedMenuViewController;
class LayersExtendedMenuViewControllerDelegate;
class LayersExtendedOption;
class LayersMenuViewController;
struct LayerMemoryCheck;
struct LayerPickedMedia;
struct LayerStockPhoto;
struct LayerStockPhotoUser;
