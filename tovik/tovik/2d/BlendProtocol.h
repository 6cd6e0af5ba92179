#pragma once
// What a node that draws with a blend function lets others read and change.

#include "tovik/math/BlendFunc.h"

namespace tovik {

class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

}  // namespace tovik
