/*
 * Maps keys, normally resolved full file paths, to textures that the map holds one reference to,
 * and loads images either at once on the calling thread or in the background. For an async
 * request, addImageAsync queues an AsyncStruct and starts one loader thread; loadImage decodes the
 * file and pushes an _ImageInfo reply; addImageAsyncCallBack, scheduled every frame while
 * _asyncRefCount is above zero, takes one reply per tick, uploads the texture and calls the
 * callback. Three mutexes split the shared state: _asyncStructQueueMutex guards the request queue
 * and _needQuit, _imageInfoMutex the reply queue, and _texturesMutex the map's writes against the
 * loader's reads.
 */
#include "tovik/renderer/TextureCache.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tovik/base/Scheduler.h"
#include "tovik/base/StringUtils.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/RenderContext.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {

TextureCache::~TextureCache() {
    // waitForQuit normally came first; a cache released without it still stops its thread.
    waitForQuit();
    // Drops the reference each entry holds; other holders keep their textures alive.
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
    for (AsyncStruct* request : _asyncStructQueue) delete request;
    // Replies not yet handed out own both the decoded image and their request.
    for (_ImageInfo* reply : _imageInfoQueue) {
        if (reply->image != nullptr) reply->image->release();
        delete reply->asyncStruct;
        delete reply;
    }
    delete _loadingThread;
}

std::string TextureCache::getDescription() const {
    return StringUtils::format("<TextureCache | Number of textures = %d>", int(_textures.size()));
}

Texture2D* TextureCache::findTexture(const std::string& key) const {
    // No lock: the map writers shown lock it and run on the same thread as the readers here, while
    // the loader thread only reads under the lock.
    const auto found = _textures.find(key);
    return found == _textures.end() ? nullptr : found->second;
}

void TextureCache::storeTexture(const std::string& key, Texture2D* texture) {
    std::lock_guard<std::mutex> lock(_texturesMutex);
    // emplace leaves an existing entry for the key unchanged; callers look the key up first.
    _textures.emplace(key, texture);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    // An unresolvable path is neither looked up nor cached.
    if (fullPath.empty()) return nullptr;
    if (Texture2D* cached = findTexture(fullPath)) return cached;

    auto* image = new Image();
    // A file that will not decode leaves nothing in the cache, so a later call tries again.
    if (!image->initWithImageFile(fullPath)) {
        image->release();
        return nullptr;
    }
    auto* texture = new Texture2D();
    Texture2D* result = nullptr;
    if (texture->initWithImage(image)) {
        // The map keeps the creation reference.
        storeTexture(fullPath, texture);
        // Returned without an extra reference: the texture lives only as long as the map entry
        // unless the caller retains it.
        result = texture;
    } else {
        texture->release();
    }
    image->release();
    return result;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (Texture2D* cached = findTexture(key)) return cached;
    auto* texture = new Texture2D();
    // A texture whose upload failed would draw nothing under the key for good: none is kept.
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    storeTexture(key, texture);
    // One reference for the map, the creation one for the autorelease pool.
    texture->retain();
    // After the pool drains the count is back to one, the map's, as with the path-based addImage.
    texture->autorelease();
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    if (Texture2D* texture = findTexture(key)) return texture;
    // Falls back to the key as a file name resolved to a full path, the form addImage stores.
    return findTexture(FileUtils::getInstance()->fullPathForFilename(key));
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = _textures.find(key);
    // Same fallback as getTextureForKey, so a short file name removes the entry stored under its
    // full path.
    if (found == _textures.end()) found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    if (found == _textures.end()) return;
    Texture2D* texture = found->second;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        _textures.erase(found);
    }
    // Released after the lock is dropped, so whatever the release sets off runs without holding
    // the map's mutex.
    texture->release();
}

void TextureCache::removeAllTextures() {
    std::unordered_map<std::string, Texture2D*> removed;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        // The swap empties the map in one step under the lock; the releases then run outside it.
        removed.swap(_textures);
    }
    for (auto& entry : removed) entry.second->release();
}

void TextureCache::reloadAllTextures() {
    // Only the main thread changes the map, and this runs on it: no lock needed to read it.
    std::vector<std::string> lost;
    for (auto& entry : _textures) {
        Texture2D* texture = entry.second;
        // A texture with a name from the current context is kept as it is.
        if (texture->getName() != 0 && !texture->hasNameFromOtherContext()) {
            continue;  // made on the current context: still good
        }
        // The old name is dropped without glDeleteTextures: it belonged to another context.
        texture->forgetGLName();
        auto* image = new Image();
        // Reloads from the key as a file path; keys of textures made from an image in memory do
        // not decode, so they land in the lost list.
        if (!image->initWithImageFile(entry.first) || !texture->initWithImage(image) || texture->getName() == 0) {
            lost.push_back(entry.first);
        }
        image->release();
    }
    // A texture made from an image in memory can't be had again: handing out its empty object for
    // the key would draw nothing forever, so the key is forgotten and the next request makes it anew.
    for (const std::string& key : lost) {
        // Removed after the loop, since erasing while iterating the map would invalidate the
        // loop's iterator.
        removeTextureForKey(key);
    }
}

void TextureCache::addImageAsync(const std::string& path, const Callback& callback) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (Texture2D* cached = findTexture(fullPath)) {
        // A cached texture is passed to the callback at once, before this call returns.
        if (callback) callback(cached);
        return;
    }
    if (fullPath.empty()) {
        if (callback) callback(nullptr);
        return;
    }
    if (_loadingThread == nullptr) {
        {
            std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
            // Cleared under the same lock the loader waits on, so an earlier quit flag does not
            // stop the new thread at once.
            _needQuit = false;
        }
        // Owned, so quitting the application stops and joins it like every background thread.
        _loadingThread = new BackgroundThread();
        _loadingThread->start(
            "texture loader", [this](const std::atomic<bool>&) { loadImage(); },
            [this] {
                {
                    std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
                    _needQuit = true;
                }
                // The stop function sets the quit flag and wakes the loader, which finishes the
                // queue and returns.
                _sleepCondition.notify_one();
            });
    }
    if (_asyncRefCount == 0) {
        // The first outstanding request schedules the callback every frame (interval 0, not
        // paused); the last answered one unschedules it.
        RenderContext::get()->getScheduler()->schedule(schedule_selector(TextureCache::addImageAsyncCallBack), this,
                                                          0, false);
    }
    ++_asyncRefCount;

    auto* request = new AsyncStruct{fullPath, callback};
    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _asyncStructQueue.push_back(request);
    }
    // Wakes the loader if it is waiting on an empty queue.
    _sleepCondition.notify_one();
}

void TextureCache::loadImage() {
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_asyncStructQueueMutex);
            _sleepCondition.wait(lock, [this] { return !_asyncStructQueue.empty() || _needQuit; });
            // With the quit flag set, the loader still decodes every queued request and only
            // leaves when the queue is empty.
            if (_asyncStructQueue.empty()) break;  // quitting, and nothing left to decode
            request = _asyncStructQueue.front();
            _asyncStructQueue.pop_front();
        }

        bool skip;
        {
            std::lock_guard<std::mutex> lock(_texturesMutex);
            // Already cached: no decode; the main thread answers with the cached texture.
            skip = _textures.count(request->filename) != 0;
        }
        if (!skip) {
            std::lock_guard<std::mutex> lock(_imageInfoMutex);
            // A decoded reply for the same file is waiting. For two requests for one file, the
            // first is decoded and the second skipped; the first upload stores the texture, and
            // the second reply finds it.
            skip = std::any_of(_imageInfoQueue.begin(), _imageInfoQueue.end(), [request](const _ImageInfo* reply) {
                return reply->asyncStruct->filename == request->filename;
            });
        }
        Image* image = nullptr;
        if (!skip) {
            image = new Image();
            if (!image->initWithImageFileThreadSafe(request->filename)) {
                image->release();
                image = nullptr;
            }
        }

        // Every request gets a reply, with a null image when skipped or undecodable, so each one
        // reaches its callback and the count.
        auto* reply = new _ImageInfo{request, image};
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        _imageInfoQueue.push_back(reply);
    }
}

void TextureCache::addImageAsyncCallBack(float) {
    _ImageInfo* reply = nullptr;
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        // No reply yet: the count stays, and the next tick looks again.
        if (_imageInfoQueue.empty()) return;
        reply = _imageInfoQueue.front();
        _imageInfoQueue.pop_front();
    }
    AsyncStruct* request = reply->asyncStruct;
    Texture2D* texture = nullptr;
    // Looked up at upload time, so a texture stored by an earlier reply or a synchronous load is
    // reused.
    texture = findTexture(request->filename);
    // A file cached since the request was decoded keeps its texture; no second upload.
    if (reply->image != nullptr && texture == nullptr) {
        texture = new Texture2D();
        if (texture->initWithImage(reply->image)) {
            storeTexture(request->filename, texture);
            texture->retain();
            // The map holds the creation reference; the caller gets an autoreleased one.
            texture->autorelease();
        } else {
            // A failed upload is answered like an undecodable file, and nothing is kept for it.
            texture->release();
            texture = nullptr;
        }
    }
    if (reply->image != nullptr) reply->image->release();
    // Receives null for a file that failed to decode or upload.
    if (request->callback) request->callback(texture);
    delete request;
    delete reply;

    // Each reply answers one request counted in addImageAsync, so the count reaches zero once
    // every request is answered.
    if (--_asyncRefCount == 0) {
        RenderContext::get()->getScheduler()->unschedule(schedule_selector(TextureCache::addImageAsyncCallBack),
                                                            this);
    }
}

void TextureCache::unbindImageAsync(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    // Only replies already decoded are reached; a request still waiting for the loader keeps its
    // callback.
    for (_ImageInfo* reply : _imageInfoQueue) {
        if (reply->asyncStruct->filename == fullPath) {
            // The reply is still uploaded and cached; only its callback is dropped, and only for
            // the first matching reply.
            reply->asyncStruct->callback = nullptr;
            return;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (_ImageInfo* reply : _imageInfoQueue) reply->asyncStruct->callback = nullptr;
}

void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    // join waits for the loader, which first decodes every request still queued.
    if (_loadingThread != nullptr) _loadingThread->join();
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string buffer;
    unsigned long totalBytes = 0;
    char line[4096];
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const auto bpp = static_cast<unsigned long>(texture->getBitsPerPixelForFormat());
        // Width times height times bits per pixel, over 8: 256 x 256 at 32 bpp gives 262144 bytes,
        // shown as 256 KB.
        const unsigned long bytes = static_cast<unsigned long>(texture->getPixelsWide()) * texture->getPixelsHigh() * bpp / 8;
        totalBytes += bytes;
        // snprintf truncates a line longer than the 4096-byte buffer instead of overrunning it.
        std::snprintf(line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                      (unsigned long)texture->getReferenceCount(), (unsigned long)texture->getName(),
                      (unsigned long)texture->getPixelsWide(), (unsigned long)texture->getPixelsHigh(), long(bpp),
                      bytes / 1024);
        buffer += line;
    }
    std::snprintf(line, sizeof(line), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  long(_textures.size()), totalBytes / 1024, totalBytes / (1024.0 * 1024.0));
    buffer += line;
    return buffer;
}

}  // namespace tovik
