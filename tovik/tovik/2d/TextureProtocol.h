#pragma once
// What nodes that draw with a texture share: a blend function and a texture.
#include "tovik/2d/BlendProtocol.h"

namespace tovik {

class Texture2D;

class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace tovik
