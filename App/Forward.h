/*
 * Forward declarations of the App classes, for headers that only name them.
 */
#pragma once

class AppDelegate;
class ViewController;
class Utils;
class SupportDetailsViewController;
class AppLayerImageSources;
