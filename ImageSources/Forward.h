#pragma once

// The image sources: the crop screen and its controls, the stock-image search and its picker, the
// waterfall layout, the image downloader and the stock-photo picker.

class CropViewController;
class CropViewControllerDelegate;
class CropSegmentView;
class CropSegmentViewDelegate;
class CropCollectionViewCell;
class CropCornerView;
struct PixabayImage;
class PixabayRequest;
class PixabayRequestDelegate;
class PixabayPhotoPicker;
class PixabayPhotoPickerDelegate;
class PixabayPickerViewController;
class PixabayPickerViewControllerDelegate;
class PixabayCollectionViewCell;
class WaterfallLayout;
class WaterfallLayoutDelegate;
class ImageDownloader;
struct ImageSourcesSettings;
class UnsplashPhotoPicker;
class UnsplashPhotoPickerDelegate;
struct UnsplashPhotoPickerConfiguration;
class UnsplashPhotosViewController;
class UnsplashPhotoCell;
class UnsplashRequest;
struct UnsplashPhoto;
struct UnsplashUser;
