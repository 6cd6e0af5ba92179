#pragma once
// The text node. A label lays out a UTF-16 text with the letter definitions of a font atlas
// (TrueType, bitmap font or character map) and draws one quad per letter from its own batch,
// one batch per atlas page. Without an atlas it shows one sprite whose texture is the whole text
// drawn by the platform's system font.
//
// Changing the text, font, size or an effect only marks the label dirty: the layout is rebuilt
// at the next visit, getContentSize, getBoundingBox or getLetter, so frames in which nothing
// changes cost a draw and no allocation. One reused sprite builds every letter's quad; a sprite
// exists per letter only when getLetter asks for one.

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/LabelProtocol.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/2d/TTFConfig.h"
#include "tovik/math/Color4B.h"
#include "tovik/math/Color4F.h"
#include "tovik/math/FontDefinition.h"
#include "tovik/renderer/CustomCommand.h"

namespace tovik {

class EventListenerCustom;
class Sprite;

enum class LabelEffect { NORMAL = 0, OUTLINE = 1, SHADOW = 2, GLOW = 3 };

class Label : public SpriteBatchNode, public LabelProtocol {
public:
    enum class LabelType { TTF = 0, BMFONT = 1, CHARMAP = 2, STRING_TEXTURE = 3 };

    static constexpr int DistanceFieldFontSize = 50;
    // The event that asks TrueType labels on the atlas in its user data to lay out again.
    static const char* const EVENT_FONT_ATLAS_PURGE_TEXTURES;

    struct LetterInfo {
        FontLetterDefinition def;
        Vec2 position;  // points: the quad's top-left corner
        Size contentSize;
        int atlasIndex = 0;
    };

    // A label without a font yet (a system-font label until one of the font setters below
    // succeeds), held once by its maker, who gives that reference back with release or
    // autorelease. An atlas passed here is not kept: the reference handed over with it goes back
    // to the atlas cache at once.
    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false, bool useA8Shader = false);

    // Each returns an autoreleased label, or null when its font can't be had (a font size that is
    // no number of pixels, not finite or beyond an int, is logged and refused too).
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   const TextHAlignment& alignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                    int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    // ---- Fonts: each returns false, leaving a system-font label, when the font can't be had ----
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    // A size that is no number of pixels is logged and refused: the size stays.
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }

    // ---- Text ----
    // Text that isn't valid UTF-8 is refused (logged) and the old text stays.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _originalUTF8String; }
    int getStringLength() const { return static_cast<int>(_currentUTF16String.size()); }
    int getStringNumLines() const { return _currNumLines; }

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    LabelEffect getLabelEffect() const { return _currLabelEffect; }
    LabelType getLabelType() const { return _currentLabelType; }

    // ---- Layout ----
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    // Points; 0 = no wrapping.
    void setMaxLineWidth(unsigned int maxLineWidth);
    unsigned int getMaxLineWidth() const { return _maxLineWidth; }
    // Points; 0 = free. A width also becomes the maximum line width.
    void setWidth(unsigned int width) { setDimensions(width, _labelHeight); }
    void setHeight(unsigned int height) { setDimensions(_labelWidth, height); }
    void setDimensions(unsigned int width, unsigned int height);
    const Size& getDimensions() const { return _labelDimensions; }
    float getCommonLineHeight() const { return _commonLineHeight; }
    // Letters laid out by the last layout.
    int getShownLetterCount() const { return _limitShowCount; }
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    Sprite* getTextSprite() const { return _textSprite; }

    // A sprite standing for letter `index` (null when there is none to show), which moves,
    // scales and colours that letter. When the text is laid out again it goes to its letter's
    // new place, or is removed when its letter is no longer drawn.
    virtual Sprite* getLetter(int index);
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }
    virtual void updateContent();
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFont = false, bool useA8Shader = false);
    virtual void alignText();
    virtual void updateShaderProgram();

    // ---- Node ----
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    using Node::setScale;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    // A label takes no children from outside, by any form of addChild (logged).
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using SpriteBatchNode::addChild;
    // Nor by addSpriteWithoutQuad (logged the same way): the only sprites of its atlas are the
    // letter sprites getLetter makes, which take no child either.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* sprite, int z, int tag) override;
    // The one line every such refusal logs, the label's, its letter sprites' and its pages'.
    static void logChildRefused();
    // A child taken out (the text sprite, the shadow, a further page's batch, a letter sprite),
    // however it is taken out: the label stops pointing at it and lays its text out again at
    // the next visit, making afresh what it needs.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    void updateColor() override;

protected:
    friend class LabelTextFormatter;

    ~Label() override;

    void reset();
    void updateFont();
    void onDraw();
    // Each letter sprite handed out by getLetter, on whichever page, rewrites its quad if it
    // changed.
    void updateLetterSprites();
    void drawShadowWithoutBlur();
    void drawTextSprite(Renderer* renderer, uint32_t parentFlags);
    void createSpriteForSystemFont();
    void createShadowSpriteForSystemFont();
    void updateQuads();
    void computeStringNumLines();
    bool computeHorizontalKernings(const std::u16string& text);
    // A letter at `index` of the layout, growing the list only when the text grew.
    void recordLetterInfo(const Vec2& point, const FontLetterDefinition& definition, int index);
    void recordPlaceholderInfo(int index, char16_t letter);
    // The one way a child the label made leaves it: the text sprite, the shadow, a further page's
    // batch, a letter sprite of `holder` (the label or a further page's batch). Its removal runs
    // callbacks (exit, cleanup), and one may edit the tree: take the label out of its last holder,
    // take out other children, give a new text, lay the label out or change its font. So the
    // label forgets the child first, and its lists are as they stay; the child is held until it
    // has left, the label until the frame ends. A child `holder` no longer holds is only
    // forgotten.
    void takeOutChild(SpriteBatchNode* holder, Node* child, bool cleanup = true);
    // Every child the label has, each through takeOutChild; the label's own quads go too.
    void takeOutEveryChild(bool cleanup);
    // Forgets the child, if the label points at it.
    void letGoOfChild(Node* child);
    // The quads of every page's batch.
    int64_t quadsInBatches() const;
    void setCurrentUTF16(const std::u16string& text) { _currentUTF16String = text; }
    bool fontLoadFailed();

    std::string _bmFontPath;
    bool _isOpacityModifyRGB = false;
    mutable bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFont;
    float _systemFontSize = 12;
    LabelType _currentLabelType = LabelType::STRING_TEXTURE;

    // One per page, the label itself first. A further page's batch taken out by the caller is
    // null until the next layout makes another.
    std::vector<SpriteBatchNode*> _batchNodes;
    FontAtlas* _fontAtlas = nullptr;
    std::vector<LetterInfo> _lettersInfo;
    TTFConfig _fontConfig;
    Sprite* _textSprite = nullptr;
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _limitShowCount = 0;
    // The quads the last layout wrote: fewer means a letter sprite was taken out with its quad.
    int64_t _quadsLaidOut = 0;
    float _additionalKerning = 0;
    float _commonLineHeight = 0;
    bool _lineBreakWithoutSpaces = false;
    int* _horizontalKernings = nullptr;
    unsigned int _maxLineWidth = 0;
    Size _labelDimensions;
    unsigned int _labelWidth = 0;
    unsigned int _labelHeight = 0;
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    int _currNumLines = -1;
    std::u16string _currentUTF16String;
    std::string _originalUTF8String;
    float _fontScale = 1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;

    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4B _effectColor;
    Color4F _effectColorF = Color4F(0, 0, 0, 1);
    GLint _uniformEffectColor = -1;
    GLint _uniformTextColor = -1;
    // The context the two locations were read in (GL::contextSerial).
    uint64_t _uniformsContextSerial = 0;
    CustomCommand _customCommand;
    Mat4 _drawTransform;

    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor;
    float _shadowOpacity = 0;
    Sprite* _shadowNode = nullptr;
    int _outlineSize = 0;

    Color4B _textColor = Color4B(255, 255, 255, 255);
    Color4F _textColorF = Color4F(1, 1, 1, 1);
    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    bool _insideBounds = true;

    EventListenerCustom* _purgeTextureListener = nullptr;
};

}  // namespace tovik
