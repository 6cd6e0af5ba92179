#pragma once
// Every texture loaded from a file, keyed by the file's full path, so that each image file is
// decoded and uploaded once; plus asynchronous loading.
//
// Asynchronous loads: the main thread queues a request; a loader thread (started on the first
// request) decodes the image and queues a reply; a poller scheduled on the director's scheduler
// turns one reply per frame into a texture on the main thread and calls the requester back.
// The main thread owns the map; the loader thread only reads it, to skip files already cached,
// and that read is serialised with the main thread's changes by a lock. The map holds one
// reference to each texture. The director makes the one cache and tears it down in its purge
// (waitForQuit first, then release).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tovik/base/BackgroundThread.h"
#include "tovik/base/Ref.h"

namespace tovik {

class Image;
class Texture2D;

class TextureCache : public Ref {
public:
    using Callback = std::function<void(Texture2D*)>;

    // One asynchronous request: the file's full path and who to call back.
    struct AsyncStruct {
        std::string filename;
        Callback callback;
    };
    // One decoded reply; `image` is null when nothing was decoded (already cached, already being
    // answered, or undecodable).
    struct _ImageInfo {
        AsyncStruct* asyncStruct = nullptr;
        Image* image = nullptr;
    };

    TextureCache() = default;
    ~TextureCache() override;

    // "<TextureCache | Number of textures = %d>"
    std::string getDescription() const;

    // The texture of the file found for `path`, decoded and uploaded on the first call; null
    // when the file cannot be read, decoded or uploaded.
    Texture2D* addImage(const std::string& path);
    // The texture stored under `key`; else a new one made from `image` and stored under `key`.
    // Null, with nothing stored, when the image can't be uploaded.
    Texture2D* addImage(Image* image, const std::string& key);

    // Loads the file on the loader thread; `callback` gets the texture on the main thread, at
    // once when the file is already cached; null when the file can't be decoded or uploaded, and
    // then nothing is kept.
    virtual void addImageAsync(const std::string& path, const Callback& callback);
    // Drops the callback of the first decoded reply for `path` still waiting for its frame.
    virtual void unbindImageAsync(const std::string& path);
    // Drops the callbacks of every decoded reply still waiting.
    virtual void unbindAllImageAsync();

    // The texture under `key`, else under the full path found for it; null when neither.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // After a change of GL context: every texture made on another context forgets its old name;
    // those loaded from a file are uploaded again from it, under the same object, so sprites
    // holding them keep drawing. Those that can't be read again (made from images in memory) leave
    // the cache: their holders keep an empty texture, and the next request for the key makes it anew.
    void reloadAllTextures();

    // Tells the loader thread to finish and waits for it.
    void waitForQuit();

    // One line per texture and a total, for the debug console.
    std::string getCachedTextureInfo() const;

    // The poller: answers one decoded reply per call (once per frame while requests wait).
    void addImageAsyncCallBack(float dt);

    // The number of asynchronous requests not answered yet.
    int getOutstandingRequestCount() const { return _asyncRefCount; }

private:
    void loadImage();
    Texture2D* findTexture(const std::string& key) const;
    void storeTexture(const std::string& key, Texture2D* texture);

    BackgroundThread* _loadingThread = nullptr;
    std::deque<AsyncStruct*> _asyncStructQueue;
    std::deque<_ImageInfo*> _imageInfoQueue;
    // Guards the request queue and the quit flag; the idle loader sleeps on the condition with it
    // held, so a request queued between its check and its sleep still wakes it.
    std::mutex _asyncStructQueueMutex;
    std::mutex _imageInfoMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;

    std::unordered_map<std::string, Texture2D*> _textures;
    // Serialises the loader thread's lookups in the map with the main thread's changes.
    mutable std::mutex _texturesMutex;
};

}  // namespace tovik
