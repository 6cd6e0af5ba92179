// The texture cache's synchronous side: one texture per file, lookups by key and by name,
// removal, and the debug listing.
#include "tovik/renderer/TextureCache.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/ImageFixtures.h"
#include "renderer/GLEnvironment.h"
#include "renderer/NoCurrentGLContext.h"
#include "renderer/TextureFiles.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {
namespace {

// The GL context is made before the cache so that synchronous uploads can succeed.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::glContext();
        _cache = new TextureCache();
    }
    // waitForQuit runs before release, so any loader thread has stopped before the cache goes
    // away.
    void TearDown() override {
        _cache->waitForQuit();
        _cache->release();
    }
    testing::TextureFiles _files;
    TextureCache* _cache = nullptr;
};

TEST_F(TextureCacheTest, EachFileIsUploadedOnce) {
    const std::string path = _files.writePng("a.png", 2, 3);
    Texture2D* first = _cache->addImage(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPixelsWide(), 2);
    // addImage hands back the texture without retaining it for the caller.
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the map holds the only reference";
    EXPECT_EQ(_cache->addImage(path), first);

    // Another name for the same file, through the search paths.
    FileUtils::getInstance()->setSearchPaths({_files.dir() + "/"});
    EXPECT_EQ(_cache->addImage("a.png"), first);
    EXPECT_EQ(_cache->getTextureForKey("a.png"), first) << "a bare name finds its full path";
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 1>");
    FileUtils::getInstance()->setSearchPaths({});
}

TEST_F(TextureCacheTest, UnreadableFilesGiveNullAndCacheNothing) {
    EXPECT_EQ(_cache->addImage(_files.dir() + "/missing.png"), nullptr);
    // The bytes begin like a PNG signature but are cut short, so decoding fails after the file has
    // been read.
    EXPECT_EQ(_cache->addImage(_files.writeBytes("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5})), nullptr);
    EXPECT_EQ(_cache->addImage(""), nullptr);
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

// With no GL context current an upload makes no texture: a failure, for which nothing is kept.
TEST_F(TextureCacheTest, ATextureWhoseUploadFailedIsNeitherHandedOutNorKept) {
    const std::string path = _files.writePng("a.png", 2, 3);
    auto* image = new Image();
    // The image is decoded before the context is removed, because decoding itself needs no GL.
    ASSERT_TRUE(image->initWithImageFile(path));
    {
        // The context is missing only inside this scope, and every upload within it fails.
        testing::NoCurrentGLContext noContext;
        EXPECT_EQ(_cache->addImage(path), nullptr);
        EXPECT_EQ(_cache->addImage(image, "key"), nullptr);
        auto* texture = new Texture2D();
        // The same failure shows directly in Texture2D: initWithImage returns false.
        EXPECT_FALSE(texture->initWithImage(image));
        texture->release();
    }
    EXPECT_EQ(_cache->getTextureForKey("key"), nullptr);
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 0>");
    // Once uploads work again the same requests make textures.
    Texture2D* texture = _cache->addImage(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->getName(), 0u);
    image->release();
}

TEST_F(TextureCacheTest, ImagesUnderKeysAndRemoval) {
    auto* image = new Image();
    // A 1 by 1, 8-bit grey PNG whose single pixel value is 7.
    const fixtures::Bytes png = fixtures::encodePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {7});
    ASSERT_TRUE(image->initWithImageData(png.data(), ssize_t(png.size())));
    Texture2D* keyed = _cache->addImage(image, "/tk_key");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->getReferenceCount(), 2u) << "the map's and the autorelease pool's";
    auto* other = new Image();
    // An uninitialised image is never looked at, because the key is already present.
    EXPECT_EQ(_cache->addImage(other, "/tk_key"), keyed) << "a key already present ignores the image";
    other->release();
    image->release();

    Texture2D* fromFile = _cache->addImage(_files.writePng("b.png", 4, 4));
    ASSERT_NE(fromFile, nullptr);
    // The extra reference stands in for a user of the texture, so the removal can be seen to drop
    // only one reference.
    fromFile->retain();  // as a sprite would
    _cache->removeTextureForKey(_files.dir() + "/b.png");
    EXPECT_EQ(_cache->getTextureForKey(_files.dir() + "/b.png"), nullptr);
    EXPECT_EQ(fromFile->getReferenceCount(), 1u) << "removal drops only the map's reference";
    fromFile->release();

    // Removing a key that is not in the map changes nothing.
    _cache->removeTextureForKey("/not-there");
    const std::string info = _cache->getCachedTextureInfo();
    EXPECT_NE(info.find("\"/tk_key\" rc=2 id="), std::string::npos) << info;
    // A 1 by 1 texture at 32 bpp is 4 bytes, which the listing shows as 0 whole KB.
    EXPECT_NE(info.find(" 1 x 1 @ 32 bpp => 0 KB\n"), std::string::npos) << info;
    EXPECT_NE(info.find("TextureCache dumpDebugInfo: 1 textures, for 0 KB (0.00 MB)\n"), std::string::npos) << info;

    _cache->removeAllTextures();
    EXPECT_EQ(_cache->getTextureForKey("/tk_key"), nullptr);
    // removeAllTextures drops the map's reference, which leaves the single reference the
    // autorelease pool still holds.
    EXPECT_EQ(keyed->getReferenceCount(), 1u) << "the autorelease pool's reference is left";
}

}  // namespace
}  // namespace tovik
