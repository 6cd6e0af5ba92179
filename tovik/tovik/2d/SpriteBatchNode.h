#pragma once
// A node that owns a texture atlas for sprites sharing one texture. Here it is the texture
// holder of the nine-slice sprite: it keeps the texture alive and is told the capacity its
// users expect; sprites placed under it draw as its ordinary children.

#include <cstdint>
#include <string>

#include "tovik/2d/Node.h"

namespace tovik {

class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node {
public:
    static constexpr int64_t DEFAULT_CAPACITY = 29;

    // Null when the texture is null or the atlas can't be made. Autoreleased.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, int64_t capacity = DEFAULT_CAPACITY);
    // The image file through the texture cache; null when it can't be loaded. Autoreleased.
    static SpriteBatchNode* create(const std::string& fileImage, int64_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    bool initWithTexture(Texture2D* texture, int64_t capacity);
    bool initWithFile(const std::string& fileImage, int64_t capacity);

    std::string getDescription() const override;

    Texture2D* getTexture() const;
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }

private:
    TextureAtlas* _textureAtlas = nullptr;
};

}  // namespace tovik
