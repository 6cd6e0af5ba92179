#pragma once
// A light text node over a character map: one quad per byte of its text, each cut from the
// map's cell for that byte (cells in code order from the start character). The director's
// statistics display is made of these.

#include <string>

#include "tovik/2d/AtlasNode.h"
#include "tovik/2d/LabelProtocol.h"

namespace tovik {

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // An empty label atlas, to be given a texture with initWithString.
    static LabelAtlas* create();
    // Autoreleased, or null when the map can't be loaded.
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    static LabelAtlas* create(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                              int startCharMap);

    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    // Grows the atlas when the text is longer than ever before; the extra quads of a longer
    // earlier text stay but aren't drawn.
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    void updateAtlasValues() override;
    std::string getDescription() const override;

protected:
    LabelAtlas() = default;

    void updateColor() override;

    std::string _string;
    unsigned char _mapStartChar = 0;
};

}  // namespace tovik
