#pragma once

// Every type of the layers strip, its per-layer and add-layer pop-ups and the layer memory guard.
class LayerCollectionViewCell;
class LayerImageSources;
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
