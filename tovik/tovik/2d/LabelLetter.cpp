/*
 * Builds autoreleased letter sprites and refuses every addChild through the label's log.
 */
#include "tovik/2d/LabelLetter.h"

#include <new>

#include "tovik/2d/Label.h"

namespace tovik {

LabelLetter* LabelLetter::create(Texture2D* texture, const Rect& rect) {
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter != nullptr && letter->initWithTexture(texture, rect)) {
        letter->autorelease();
        return letter;
    }
    // Deleting null does nothing, so a failed allocation and a failed init share this path.
    delete letter;
    return nullptr;
}

void LabelLetter::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
    Label::logChildRefused();
}

void LabelLetter::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {
    Label::logChildRefused();
}

}  // namespace tovik
