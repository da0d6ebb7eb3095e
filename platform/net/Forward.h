/*
 * Forward declarations of the network layer's types, so headers can name them without including
 * their definitions.
 */
#pragma once

namespace quorbel::net {

class URL;
struct URLComponents;
struct URLRequest;
struct HTTPURLResponse;
struct URLError;
struct URLSessionConfiguration;
class URLSession;
class URLSessionDelegate;
class URLSessionTask;
class URLSessionDataTask;
class URLSessionDownloadTask;
class RemoteImageLoader;
class MemoryImageCache;
class DiskImageCache;

} // namespace quorbel::net
