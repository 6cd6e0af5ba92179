#include "tovik/2d/LabelLetter.h"

#include <new>

#include "tovik/base/Log.h"

namespace tovik {

LabelLetter* LabelLetter::create(Texture2D* texture, const Rect& rect) {
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter != nullptr && letter->initWithTexture(texture, rect)) {
        letter->autorelease();
        return letter;
    }
    delete letter;
    return nullptr;
}

void LabelLetter::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
    log("a label takes no children from outside: the node is left as it was");
}

void LabelLetter::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {
    log("a label takes no children from outside: the node is left as it was");
}

}  // namespace tovik
