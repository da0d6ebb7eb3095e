/*
 * Forward declarations of the project browser's views, delegates and metrics, so headers can name
 * them without including their definitions.
 */
#pragma once

class HomeProjectsViewController;
class HomeProjectsViewControllerDelegate;
class HomeProjectCell;
class HomeProjectCellDelegate;
class HomeProjectHeader;
class HomeProjectHeaderDelegate;
class HomeProjectNewView;
class HomeProjectSourceView;
class HomeProjectSourceDelegate;
class HomeButton;
class NoProjectsView;
class NoProjectsViewDelegate;
class InstagramPopup;
class InstagramPopupDelegate;
struct HomeProjectsGridMetrics;
class WebLinks;
