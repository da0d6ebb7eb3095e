#pragma once

// Every type of the editor's bottom menu bar, its button rows and its pop-up panels.
class AdjustMenuViewController;
class AnchorableViewController;
class AnimateMenuViewController;
class BlendingButton;
class BlendingView;
class BlendingViewController;
class BlendingViewControllerDelegate;
class CoverTapFilter;
class EditorPanelHost;
class MenuButton;
class MenuButtonDescriptor;
class MenuScrollViewController;
class MenuScrollViewControllerDelegate;
class MenuSegmentView;
class MenuSegmentViewDelegate;
class MenuViewController;
class MenuViewControllerDelegate;
class MixMenuViewController;
class SliderViewController;
class SliderViewControllerDelegate;
class ToolMenuViewController;
struct ToolMenuItem;
enum class BrushPreviewMenu;
