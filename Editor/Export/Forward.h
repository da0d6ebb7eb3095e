/*
 * Forward declarations of the export types, so headers can name them through pointers and
 * references without including their definitions.
 */
#pragma once

struct ExportFormat;
class ExportRateViewController;
class ExportViewButton;
class ExportViewController;
class ExportViewControllerAnimator;
class ExportViewControllerDelegate;
class ExportViewControllerTransitionDelegate;
class ExportViewLabelButton;
class ImageGenerator;
class RateCardView;
class RateHappyView;
class RateHappyViewDelegate;
class RateSadView;
class RateSadViewDelegate;
class VideoGenerator;
class VideoGeneratorDelegate;
