#include "views/WrappedText.h"

#include <cmath>

#include "tovik/math/FontDefinition.h"
#include "tovik/platform/Device.h"
#include "tovik/renderer/RenderContext.h"

double WrappedText::height(const std::string& text, float points, double width) {
    if (text.empty() || points <= 0 || width <= 0) return 0;
    // The same steps a system-font label takes from its size and dimensions to the pixels it
    // draws: whole points, then scaled and cut to whole pixels again.
    const float scale = tovik::RenderContext::get()->getContentScaleFactor();
    tovik::FontDefinition font;
    font.fontName = kFontName;
    font.fontSize = static_cast<int32_t>(static_cast<int32_t>(points) * scale);
    font.dimensions = tovik::Size(static_cast<float>(static_cast<unsigned>(width)) * scale, 0);
    int pixelsWide = 0;
    int pixelsHigh = 0;
    bool premultiplied = false;
    const tovik::Data bitmap = tovik::Device::getTextureDataForText(
        text.c_str(), font, tovik::Device::TextAlign::TOP_LEFT, pixelsWide, pixelsHigh, premultiplied);
    if (bitmap.isNull() || scale <= 0) return 0;
    return std::ceil(pixelsHigh / scale);
}
