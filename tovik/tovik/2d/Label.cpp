/*
 * Implements a text node that draws in one of two ways: from a font atlas, as quads in its own
 * batch plus one batch for each further atlas page, or as one rendered texture sprite for system
 * fonts. Setters only record state and mark the font or content dirty. Layout runs lazily from
 * visit, getContentSize or getLetter through updateContent, which either aligns the atlas letters
 * with the text formatter and writes their quads, or renders the system-font texture. Every child
 * is removed through takeOutChild, which first clears the label's own pointers to it, so callbacks
 * of a leaving child that set text or lay the label out again find consistent state. Drawing goes
 * through a custom render command that sets shader uniforms, draws an optional offset shadow and
 * then each page's quads.
 */
#include "tovik/2d/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "tovik/2d/FontAtlasCache.h"
#include "tovik/2d/LabelLetter.h"
#include "tovik/2d/LabelPageBatch.h"
#include "tovik/2d/LabelTextFormatter.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/Log.h"
#include "tovik/base/RetainGuard.h"
#include "tovik/base/StringUtils.h"
#include "tovik/base/Utils.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureAtlas.h"

namespace tovik {

// The listener in the constructor reacts to this event only when its user data is the label's own
// atlas and the label is TrueType.
const char* const Label::EVENT_FONT_ATLAS_PURGE_TEXTURES = "__tk_FontAtlasPurgeTextures";

namespace {

// Falls back to 1 when the context reports zero, a negative factor or NaN, because `scale > 0` is
// false for all three. This keeps the distance-field scale and the shadow offsets from collapsing.
float contentScale() {
    const float scale = SceneContext::get()->getContentScaleFactor();
    return scale > 0 ? scale : 1.0f;
}

// Where a letter sprite stands: the centre of its letter's quad.
Vec2 letterCentre(const Label::LetterInfo& info) {
    // The position is the quad's top-left corner with y growing upward, so the centre is half the
    // width right and half the height down. A 10×20 letter at (5, 30) stands at (10, 20).
    return Vec2(info.position.x + info.def.width / 2, info.position.y - info.def.height / 2);
}

// Whether a font size stands for a number of pixels: a finite size whose whole part an int holds.
// Converting any other to the int the fonts take is undefined.
bool isPixelSize(float size) { return fitsIn<int>(size); }

// Returns true, after logging, for a size the int conversion cannot take, so the create functions
// can give up before allocating.
bool refuseFontSize(float size) {
    if (isPixelSize(size)) return false;
    log("Label: the font size %g is no number of pixels: no label", static_cast<double>(size));
    return true;
}

// The label's width and height are whole points, unsigned: dimensions whose whole parts are
// none (NaN, negative, beyond 2^32) name no box to lay the text out in.
bool refuseDimensions(const Size& dimensions) {
    // Both sides must convert to unsigned, since the create functions cast them straight to
    // setDimensions' parameters.
    if (fitsIn<unsigned>(dimensions.width) && fitsIn<unsigned>(dimensions.height)) return false;
    log("Label: the dimensions %g x %g are no size in points: no label", static_cast<double>(dimensions.width),
        static_cast<double>(dimensions.height));
    return true;
}

// Every create path ends here. Success hands the label to the autorelease pool, failure drops the
// reference that new gave, and a failed allocation passes null through.
Label* finish(Label* label, bool ok) {
    if (label == nullptr) {
        return nullptr;
    }
    if (!ok) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

}  // namespace

// ---- Creation ----

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas),
      _hAlignment(hAlignment),
      _vAlignment(vAlignment),
      _useDistanceField(useDistanceField),
      _useA8Shader(useA8Shader) {
    // reset runs here so every field it sets holds its default before a create path configures the
    // label.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
    // Only `this` is captured: the command is recorded every frame and must not allocate.
    _customCommand.func = [this]() { onDraw(); };

    // When the atlas of this label's TrueType font has its textures purged, the further pages'
    // batches and all children go and the content is rebuilt. No quad is then left pointing at a
    // purged page.
    _purgeTextureListener = EventListenerCustom::create(EVENT_FONT_ATLAS_PURGE_TEXTURES, [this](EventCustom* event) {
        if (_fontAtlas != nullptr && _currentLabelType == LabelType::TTF && event->getUserData() == _fontAtlas) {
            // Keeps only entry 0, which is the label itself drawing the first page.
            _batchNodes.resize(1);
            takeOutEveryChild(true);
            // The whole layout, lines and kernings included: the label may not have been laid
            // out yet.
            updateContent();
        }
    });
    // Registered with scene-graph priority, which ties the listener to this node.
    if (_eventDispatcher != nullptr && _purgeTextureListener != nullptr) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_purgeTextureListener, this);
    }
}

Label::~Label() {
    // The kerning array comes from the font as a new[] array, see computeHorizontalKernings, so
    // the label frees it.
    delete[] _horizontalKernings;
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    }
    if (_reusedLetter != nullptr) {
        _reusedLetter->release();
    }
}

Label* Label::create() {
    auto* label = new (std::nothrow) Label();
    // init runs only if the allocation succeeded, and finish releases the label when init fails.
    return finish(label, label != nullptr && label->init());
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // Checked before allocating, because the conversions to int and unsigned below are defined
    // only for values these checks accept.
    if (refuseFontSize(fontSize) || refuseDimensions(dimensions)) {
        return nullptr;
    }
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (label == nullptr || !label->init()) {
        return finish(label, false);
    }
    // These setters only record the font and mark it dirty. The text is rendered at the first
    // visit or size query.
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    // Both casts are in range, since refuseDimensions accepted both values.
    label->setDimensions(static_cast<unsigned>(dimensions.width), static_cast<unsigned>(dimensions.height));
    label->setString(text);
    return finish(label, true);
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (refuseFontSize(fontSize) || refuseDimensions(dimensions)) {
        return nullptr;
    }
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    // The file is checked before the font cache is asked, so a missing file fails here with the
    // label released.
    if (label == nullptr || !label->init() || !FileUtils::getInstance()->isFileExist(fontFile)) {
        return finish(label, false);
    }
    // Glyphs are rasterised on demand, and the size is truncated to whole pixels, so 12.7 gives
    // 12.
    TTFConfig config(fontFile.c_str(), static_cast<int>(fontSize), GlyphCollection::DYNAMIC);
    if (!label->setTTFConfig(config)) {
        return finish(label, false);
    }
    label->setDimensions(static_cast<unsigned>(dimensions.width), static_cast<unsigned>(dimensions.height));
    label->setString(text);
    return finish(label, true);
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment alignment,
                            int maxLineWidth) {
    auto* label = new (std::nothrow) Label(nullptr, alignment);
    if (label == nullptr || !label->init() || !FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath) ||
        !label->setTTFConfig(ttfConfig)) {
        return finish(label, false);
    }
    // A negative width becomes 0, which alignText treats as no wrapping.
    label->setMaxLineWidth(static_cast<unsigned>(std::max(maxLineWidth, 0)));
    label->setString(text);
    return finish(label, true);
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                               const TextHAlignment& alignment, int maxLineWidth, const Vec2& imageOffset) {
    // BMFont labels always align to the top vertically.
    auto* label = new (std::nothrow) Label(nullptr, alignment, TextVAlignment::TOP);
    if (label == nullptr || !label->init() || !label->setBMFontFilePath(bmfontFilePath, imageOffset)) {
        return finish(label, false);
    }
    label->setMaxLineWidth(static_cast<unsigned>(std::max(maxLineWidth, 0)));
    label->setString(text);
    return finish(label, true);
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) Label();
    return finish(label, label != nullptr && label->init() &&
                             label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) Label();
    return finish(label, label != nullptr && label->init() &&
                             label->setCharMap(texture, itemWidth, itemHeight, startCharMap));
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    auto* label = new (std::nothrow) Label();
    return finish(label, label != nullptr && label->init() && label->setCharMap(plistFile));
}

// Returns every font and effect setting to its default, and drops the label's references to the
// atlas and the reused letter sprite.
void Label::reset() {
    _fontConfig = TTFConfig();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12;
    _batchNodes.clear();
    // Entry 0 of _batchNodes is the label itself, a SpriteBatchNode that draws the atlas's first
    // page. The later entries are the further pages' batches.
    _batchNodes.push_back(this);
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _currentLabelType = LabelType::STRING_TEXTURE;
    _currLabelEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;
    if (_reusedLetter != nullptr) {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    _textColor = Color4B(255, 255, 255, 255);
    _textColorF = Color4F(1, 1, 1, 1);
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
    // Last: a callback of a child leaving finds the label reset.
    takeOutEveryChild(true);
}

// Shared failure path of the font setters. A failed load leaves a fully reset label rather than a
// half-switched one, and returns false for the caller to pass on.
bool Label::fontLoadFailed() {
    reset();
    return false;
}

// ---- Fonts ----

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // The cache gives a new reference to the atlas, which setFontAtlas keeps or releases.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (atlas == nullptr) {
        return fontLoadFailed();
    }
    _systemFontDirty = false;
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    // An outline has its own shader, which uses neither a distance field nor the A8 shader, so
    // both flags are cleared.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
        if (_fontConfig.distanceFieldEnabled) {
            // The distance-field atlas is rendered at DistanceFieldFontSize, and the node is
            // scaled to the requested size. For example, a font half that size at content scale 2
            // gives a scale of 1.
            _fontScale = (_fontConfig.fontSize / static_cast<float>(DistanceFieldFontSize)) * contentScale();
            // Node::setScale is called directly, because Label::setScale would multiply by
            // _fontScale a second time.
            Node::setScale(_fontScale);
        }
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    // The image offset goes to the cache along with the path.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas == nullptr) {
        return fontLoadFailed();
    }
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (atlas == nullptr) {
        return fontLoadFailed();
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (atlas == nullptr) {
        return fontLoadFailed();
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    if (atlas == nullptr) {
        return fontLoadFailed();
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

// Takes over one reference to the atlas, points page 0 at its first texture, and prepares the
// sprite used to write letter quads. Batches of any further pages are discarded.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFont, bool useA8Shader) {
    if (atlas == _fontAtlas) {
        // The caller's new reference is one too many: the label already holds one.
        FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _fontAtlas = atlas;
    // Batches of the old atlas's further pages would draw from the wrong textures. The label
    // forgets them at once and takes them out last, set up for the new atlas: a layout that a
    // callback of theirs asks for is made from it.
    Vector<Node*> oldPages;
    // Starts at 1, since entry 0 is the label and stays.
    for (size_t page = 1; page < _batchNodes.size(); ++page) {
        if (_batchNodes[page] != nullptr) {
            oldPages.pushBack(_batchNodes[page]);
        }
    }
    _batchNodes.resize(1);
    // A label already set up as a batch only swaps its texture. The first atlas initialises the
    // batch with an initial capacity of 30 quads.
    if (_textureAtlas != nullptr) {
        setTexture(_fontAtlas->getTexture(0));
    } else {
        SpriteBatchNode::initWithTexture(_fontAtlas->getTexture(0), 30);
    }
    // One sprite, created once and retained, is reconfigured for each letter in updateQuads to
    // write its quad. Anchor (0, 1) makes the letter's position its top-left corner.
    if (_reusedLetter == nullptr) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter != nullptr) {
            _reusedLetter->retain();
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->setAnchorPoint(Vec2(0, 1));
        }
    }
    if (_reusedLetter != nullptr) {
        _reusedLetter->setBatchNode(this);
    }
    if (_fontAtlas != nullptr) {
        // The line height the formatter uses comes from the new atlas.
        _commonLineHeight = _fontAtlas->getCommonLineHeight();
    }
    _useDistanceField = distanceFont;
    _useA8Shader = useA8Shader;
    // TrueType labels pick their effect and shader in setTTFConfig after this returns, according
    // to outline and distance field.
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
    for (Node* page : oldPages) {
        takeOutChild(this, page);
    }
    // Marked after them: the caller sets the rest of the font up once this returns, and the
    // text is laid out again with all of it.
    _contentDirty = true;
}

// Only a real change marks the font dirty, so setting the same name again causes no new render.
void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont != _systemFont) {
        _systemFont = systemFont;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize) {
    // An unusable size is logged and ignored, and the previous size stays.
    if (!isPixelSize(fontSize)) {
        log("Label: the font size %g is no number of pixels: the size stays %g", static_cast<double>(fontSize),
            static_cast<double>(_systemFontSize));
        return;
    }
    if (_systemFontSize != fontSize) {
        _systemFontSize = fontSize;
        _systemFontDirty = true;
    }
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    // With compatible mode set below, updateContent renders the system-font texture from this
    // definition as given, instead of rebuilding it from the label's settings.
    _fontDefinition = textDefinition;
    if (_fontDefinition.shadow.enabled) {
        // The shadow is removed from the definition and applied as the label's own shadow, so the
        // texture itself is rendered without one.
        _fontDefinition.shadow.enabled = false;
        // The opacity becomes a byte and the blur an int: values beyond what those hold are
        // brought into range, and an opacity that is no number gives no shadow.
        const float opacity = _fontDefinition.shadow.opacity;
        const float blur = _fontDefinition.shadow.blur;
        if (std::isnan(opacity)) {
            log("Label: the shadow's opacity is no number: no shadow");
        } else {
            // Clamped to [0, 1], so 1.5 becomes 1 and -0.2 becomes 0. NaN was handled above,
            // because min and max would let it through.
            const float kept = std::min(std::max(opacity, 0.0f), 1.0f);
            if (kept != opacity) {
                log("Label: the shadow's opacity %g is taken as %g", static_cast<double>(opacity),
                    static_cast<double>(kept));
            }
            int blurRadius = 0;
            if (fitsIn<int>(blur)) {
                blurRadius = static_cast<int>(blur);
            } else {
                log("Label: the shadow's blur %g is no number of pixels: taken as 0", static_cast<double>(blur));
            }
            // The kept opacity times 255 fits a byte; 0.5 gives 127 after truncation.
            enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(kept * 255)), _fontDefinition.shadow.offset,
                         blurRadius);
        }
    }
    _compatibleMode = true;
}

void Label::updateFont() {
    // Marking the content dirty makes the next layout render the system font again. With the atlas
    // dropped, updateContent takes the system-font path.
    _contentDirty = true;
    _systemFontDirty = false;
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
        // What the atlas drew goes with it: its further pages' batches and the letter sprites.
        _batchNodes.resize(1);
        takeOutEveryChild(true);
    }
}

// ---- Text and layout ----

void Label::setString(const std::string& text) {
    // The same text again does nothing, so the current layout and any letter sprites stay.
    if (text == _originalUTF8String) {
        return;
    }
    std::u16string utf16;
    // Converted before anything is stored, so invalid input leaves both strings and the layout
    // unchanged.
    if (!StringUtils::UTF8ToUTF16(text, utf16)) {
        log("Label: the text is not valid UTF-8; the previous text stays");
        return;
    }
    _originalUTF8String = text;
    _contentDirty = true;
    _currentUTF16String.swap(utf16);
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setMaxLineWidth(unsigned int maxLineWidth) {
    // Ignored while a fixed width is set, since setDimensions makes that width the wrap width.
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(unsigned int width, unsigned int height) {
    if (height != _labelHeight || width != _labelWidth) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(static_cast<float>(width), static_cast<float>(height));
        // A fixed width also becomes the wrap width.
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

// Counts line feeds except a final one. "a\nb" and "a\nb\n" both give 2, "\n" gives 1, and an
// empty text gives 0.
void Label::computeStringNumLines() {
    const size_t length = _currentUTF16String.size();
    if (length == 0) {
        _currNumLines = 0;
        return;
    }
    // A final line feed opens no line of its own.
    int lines = 1;
    for (size_t i = 0; i + 1 < length; ++i) {
        if (_currentUTF16String[i] == u'\n') {
            ++lines;
        }
    }
    _currNumLines = lines;
}

bool Label::computeHorizontalKernings(const std::u16string& text) {
    // The font returns a new array on each call, so the previous one is freed first.
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    int letterCount = 0;
    _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(text, letterCount);
    // False when the font supplies no kerning for this text.
    return _horizontalKernings != nullptr;
}

void Label::updateContent() {
    // Cleared first: a text given by a callback of a child this layout takes out is laid out by
    // the next one.
    _contentDirty = false;
    // The UTF-16 text is rebuilt from the stored UTF-8. If the conversion fails, the current
    // UTF-16 text stays.
    std::u16string utf16;
    if (StringUtils::UTF8ToUTF16(_originalUTF8String, utf16)) {
        _currentUTF16String.swap(utf16);
    }
    // Needed before layout: alignText checks the line count to decide whether to align.
    computeStringNumLines();
    if (_fontAtlas != nullptr) {
        computeHorizontalKernings(_currentUTF16String);
    }
    // The shadow too, though the text sprite may be gone already (taken out by the caller): it
    // shows the old text. A callback of either may give a new text and ask for the label's size,
    // which lays the label out from inside this layout: the text sprite that makes is the one to
    // keep.
    takeOutChild(this, _textSprite);
    takeOutChild(this, _shadowNode);
    // Set here only if a nested layout ran during the removals above. Its result stands, so
    // nothing is left for this layout to do.
    if (_textSprite != nullptr) {
        return;
    }
    if (_fontAtlas != nullptr) {
        alignText();
    } else {
        // Without compatible mode, the definition is rebuilt from the label's own settings. With
        // it, the definition from setFontDefinition is used unchanged.
        if (!_compatibleMode) {
            _fontDefinition.fontName = _systemFont;
            // The size passed isPixelSize in setSystemFontSize, so this conversion is defined.
            _fontDefinition.fontSize = static_cast<int32_t>(_systemFontSize);
            _fontDefinition.alignment = _hAlignment;
            _fontDefinition.vertAlignment = _vAlignment;
            _fontDefinition.dimensions = Size(static_cast<float>(_labelWidth), static_cast<float>(_labelHeight));
            _fontDefinition.fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
            _fontDefinition.shadow.enabled = false;
            // The outline becomes a stroke baked into the texture, since a system-font texture has
            // no outline shader.
            if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
                _fontDefinition.stroke.enabled = true;
                _fontDefinition.stroke.size = static_cast<float>(_outlineSize);
                _fontDefinition.stroke.color = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
            } else {
                _fontDefinition.stroke.enabled = false;
            }
        }
        createSpriteForSystemFont();
    }
}

void Label::createSpriteForSystemFont() {
    _currentLabelType = LabelType::STRING_TEXTURE;
    // The reference from new is released once the sprite holds the texture, or straight away if
    // rendering fails.
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) {
        return;
    }
    if (!texture->initWithString(_originalUTF8String.c_str(), _fontDefinition)) {
        texture->release();
        // A failed render leaves the label with zero size and nothing to show.
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    texture->release();
    if (_textSprite == nullptr) {
        return;
    }
    // The sprite's bottom-left corner sits at the label's origin, so the label's size matches the
    // texture.
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(_blendFunc);
    }
    // Internal children carry tag -1, which the letter-sprite loops skip, because letter tags are
    // their indices, 0 and up.
    Node::addChild(_textSprite, 0, -1);
    // The new sprite takes the label's current colour and opacity right away.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

// Lays out atlas text. It clears every page's quads, has the formatter place each letter, keeps
// the letter sprites from getLetter in step with the new layout, then writes one quad for each
// drawn letter and colours them.
void Label::alignText() {
    if (_fontAtlas == nullptr) {
        return;
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch != nullptr) {
            batch->getTextureAtlas()->removeAllQuads();
        }
    }
    // Reset with the quads. visit compares it with the live count to notice quads removed by
    // letter sprites.
    _quadsLaidOut = 0;
    if (_currentUTF16String.empty()) {
        // Nothing is shown: no letters, no quads, no size.
        _limitShowCount = 0;
        setContentSize(Size::ZERO);
        return;
    }
    // Loads the glyphs first, so the page count below includes any page this text needs.
    _fontAtlas->prepareLetterDefinitions(_currentUTF16String);

    // A batch for each further page that has none: a new page, or one whose batch was taken out.
    const size_t pages = _fontAtlas->getPageCount();
    for (size_t page = 1; page < pages; ++page) {
        if (page < _batchNodes.size() && _batchNodes[page] != nullptr) {
            continue;
        }
        // Each further page gets its own batch on that page's texture, added as an internal child
        // with tag -1.
        SpriteBatchNode* batch = LabelPageBatch::createWithTexture(_fontAtlas->getTexture(static_cast<int>(page)));
        if (batch == nullptr) {
            // Creation stops here. Letters on pages without a batch are skipped by updateQuads and
            // getLetter.
            break;
        }
        batch->setAnchorPoint(Vec2(0, 1));
        batch->setPosition(Vec2::ZERO);
        Node::addChild(batch, 0, -1);
        if (page < _batchNodes.size()) {
            _batchNodes[page] = batch;
        } else {
            _batchNodes.push_back(batch);
        }
    }

    // The first pass lays the text out without wrapping. If it comes out wider than the wrap
    // width, line breaks are inserted and the sprites laid out again. For example, with a wrap
    // width of 100 and a first width of 140, there is a second pass.
    LabelTextFormatter::createStringSprites(this);
    if (_maxLineWidth > 0 && _contentSize.width > _maxLineWidth &&
        LabelTextFormatter::multilineText(this)) {
        LabelTextFormatter::createStringSprites(this);
    }
    // The alignment pass is needed only with a fixed width, or with several lines that are not
    // left-aligned.
    if (_labelWidth > 0 || (_currNumLines > 1 && _hAlignment != TextHAlignment::LEFT)) {
        LabelTextFormatter::alignText(this);
    }

    // Letter sprites handed out by getLetter follow their letters. One whose letter is no longer
    // drawn on its page (past the text, cut off, missing from the font, or gone to another page)
    // goes: it would write its quad over another letter's. The atlases are empty here, so taking
    // a sprite out moves no quad.
    const auto drawnOnPage = [this](Node* child, size_t page) {
        // A sprite's tag is its letter's index. A tag at or past _limitShowCount points beyond the
        // current text.
        const int tag = child->getTag();
        const LetterInfo* info = tag < _limitShowCount ? &_lettersInfo[static_cast<size_t>(tag)] : nullptr;
        return dynamic_cast<Sprite*>(child) != nullptr && info != nullptr && info->def.validDefinition &&
               static_cast<size_t>(info->def.textureID) == page;
    };
    // Those going are held in a list of their own, and each goes only if it is still on its page
    // and the layout as it is then still doesn't draw it: a callback of one may take out others,
    // or lay the label out again.
    Vector<Node*> leaving;
    for (size_t page = 0; page < _batchNodes.size(); ++page) {
        SpriteBatchNode* batch = _batchNodes[page];
        if (batch == nullptr) {
            continue;
        }
        for (Node* child : batch->getChildren()) {
            if (child->getTag() < 0) {
                continue;  // the batch nodes of the further pages
            }
            if (!drawnOnPage(child, page)) {
                leaving.pushBack(child);
                continue;
            }
            const LetterInfo& info = _lettersInfo[static_cast<size_t>(child->getTag())];
            // The sprite takes the glyph now at its index, which may differ from the one it showed
            // before.
            _reusedRect.setRect(info.def.U, info.def.V, info.def.width, info.def.height);
            static_cast<Sprite*>(child)->setTextureRect(_reusedRect, false, _reusedRect.size);
        }
    }
    for (Node* child : leaving) {
        Node* holder = child->getParent();
        // The page is found from the sprite's parent at this moment, since callbacks may have
        // moved things.
        const auto page = std::find(_batchNodes.begin(), _batchNodes.end(), holder);
        if (holder != nullptr && page != _batchNodes.end() &&
            !drawnOnPage(child, static_cast<size_t>(page - _batchNodes.begin()))) {
            takeOutChild(*page, child);
        }
    }
    if (!leaving.empty()) {
        // A layout one of their callbacks asked for may have written quads: those written next,
        // from the layout as it is now, replace them.
        for (SpriteBatchNode* batch : _batchNodes) {
            if (batch != nullptr) {
                batch->getTextureAtlas()->removeAllQuads();
            }
        }
    }

    updateQuads();
    // Recorded so visit can tell when a letter sprite leaving a batch took its quad with it.
    _quadsLaidOut = quadsInBatches();

    // Each remaining letter sprite takes its letter's new quad and place; being dirty, it
    // rewrites that quad with its own transform at the next draw.
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch == nullptr) {
            continue;
        }
        for (Node* child : batch->getChildren()) {
            if (child->getTag() < 0) {
                continue;
            }
            auto* letter = static_cast<Sprite*>(child);
            const LetterInfo& info = _lettersInfo[static_cast<size_t>(child->getTag())];
            // The sprite takes over the quad index its letter got in updateQuads, so its later
            // rewrites land on that quad.
            letter->setAtlasIndex(info.atlasIndex);
            letter->setPosition(letterCentre(info));
            letter->setDirty(true);
        }
    }
    // The new quads get the label's displayed colour.
    updateColor();
}

// Writes one quad for each drawable letter, appending it to its page's atlas through the reused
// sprite. Each letter's quad index is recorded in its info.
void Label::updateQuads() {
    if (_reusedLetter == nullptr) {
        return;
    }
    for (int ctr = 0; ctr < _limitShowCount; ++ctr) {
        LetterInfo& info = _lettersInfo[static_cast<size_t>(ctr)];
        // Placeholders from recordPlaceholderInfo have no glyph, so they get no quad and no atlas
        // index.
        if (!info.def.validDefinition) {
            continue;
        }
        const auto page = static_cast<size_t>(info.def.textureID);
        // Pages whose batch could not be made are skipped.
        if (page >= _batchNodes.size() || _batchNodes[page] == nullptr) {
            continue;
        }
        SpriteBatchNode* batch = _batchNodes[page];
        _reusedRect.setRect(info.def.U, info.def.V, info.def.width, info.def.height);
        _reusedLetter->setBatchNode(batch);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(info.position);
        // Appending at the current count gives each page's quads indices 0, 1, 2 in letter order.
        const int64_t index = batch->getTextureAtlas()->getTotalQuads();
        info.atlasIndex = static_cast<int>(index);
        batch->insertQuadFromSprite(_reusedLetter, index);
    }
}

// Called by the text formatter for each letter it places. Slots from earlier layouts are reused,
// the vector only grows, and each call raises _limitShowCount by one.
void Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& definition, int index) {
    if (static_cast<size_t>(index) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(index) + 1);
    }
    LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
    info.def = definition;
    info.position = point;
    info.contentSize = Size(definition.width, definition.height);
    ++_limitShowCount;
}

// Keeps a slot for a letter with no glyph, so the indices stay aligned with the text. It still
// counts toward _limitShowCount.
void Label::recordPlaceholderInfo(int index, char16_t letter) {
    if (static_cast<size_t>(index) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(index) + 1);
    }
    LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
    info.def = FontLetterDefinition();
    info.def.letterChar = letter;
    info.def.validDefinition = false;
    ++_limitShowCount;
}

// Returns the sprite for the letter at index, creating it on first request in its page's batch
// over the letter's quad. The label lays itself out first when dirty.
Sprite* Label::getLetter(int index) {
    // System-font text is a single texture, with no letters to hand out.
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE) {
        return nullptr;
    }
    if (_contentDirty) {
        updateContent();
    }
    // A text sprite means the system-font path was taken during the layout above.
    if (_textSprite != nullptr || index < 0 || index >= _limitShowCount) {
        return nullptr;
    }
    const LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
    if (!info.def.validDefinition) {
        return nullptr;
    }
    const auto page = static_cast<size_t>(info.def.textureID);
    if (page >= _batchNodes.size() || _batchNodes[page] == nullptr) {
        return nullptr;
    }
    // A letter's sprite lives in its page's batch node: the label itself for the first page.
    auto* letter = static_cast<Sprite*>(_batchNodes[page]->getChildByTag(index));
    if (letter != nullptr) {
        return letter;
    }
    const Rect rect(info.def.U, info.def.V, info.def.width, info.def.height);
    letter = LabelLetter::create(_fontAtlas->getTexture(info.def.textureID), rect);
    if (letter == nullptr) {
        return nullptr;
    }
    // The batch's own registration: the label's refuses every sprite from outside.
    _batchNodes[page]->SpriteBatchNode::addSpriteWithoutQuad(letter, info.atlasIndex, index);
    letter->setBatchNode(_batchNodes[page]);
    letter->setPosition(letterCentre(info));
    // The real opacity is used so the sprite matches the label's own setting.
    letter->setOpacity(_realOpacity);
    return letter;
}

// ---- Colours and effects ----

void Label::setTextColor(const Color4B& color) {
    // Only stores the colour. TrueType labels pass _textColorF to the shader at draw time, and
    // drawTextSprite renders system-font text again when the fill colour differs.
    _textColor = color;
    _textColorF = Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

// The colour is stored for any size, but only a positive size switches the effect. For TrueType,
// it also reloads the font with the outline built into the atlas.
void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    _effectColorF = Color4F(outlineColor.r / 255.0f, outlineColor.g / 255.0f, outlineColor.b / 255.0f,
                            outlineColor.a / 255.0f);
    if (outlineSize > 0) {
        _outlineSize = outlineSize;
        if (_currentLabelType == LabelType::TTF && _fontConfig.outlineSize != outlineSize) {
            TTFConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            // setTTFConfig itself sets the outline effect and shader, since the new outline size
            // is positive.
            setTTFConfig(config);
            updateShaderProgram();
        }
        _currLabelEffect = LabelEffect::OUTLINE;
        // Other label types get their outline in the next layout, as a stroke in the rendered
        // texture.
        _contentDirty = true;
    }
}

// Glow needs a distance-field font, so a TrueType label without one is reloaded with the distance
// field on and the outline off. Other label types ignore the call.
void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelType::TTF) {
        return;
    }
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    _currLabelEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = Color4F(glowColor.r / 255.0f, glowColor.g / 255.0f, glowColor.b / 255.0f, glowColor.a / 255.0f);
    updateShaderProgram();
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/) {
    // Makes visit recompute the shadow transform at the next frame.
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a / 255.0f;
    const float scale = contentScale();
    // The offset is multiplied by the content scale, so (2, -2) at scale 2 gives (4, -4).
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlurRadius = 0;
    // A shadow sprite that already exists is updated at once. Otherwise drawTextSprite creates one
    // with these values.
    if (_textSprite != nullptr && _shadowNode != nullptr) {
        _shadowNode->setColor(_shadowColor);
        _shadowNode->setOpacity(static_cast<uint8_t>(_shadowOpacity * _displayedOpacity));
        _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
    }
}

// Drops outline, glow and shadow. An outlined TrueType font is reloaded without its outline, the
// normal shader is chosen, and any shadow sprite is taken out.
void Label::disableEffect() {
    if (_currLabelEffect == LabelEffect::OUTLINE) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        if (_currentLabelType == LabelType::TTF) {
            setTTFConfig(config);
        } else {
            _fontConfig = config;
        }
    }
    _currLabelEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    takeOutChild(this, _shadowNode);
}

// Chooses the shader by effect. A normal effect picks distance-field, A8 or plain textured. Glow
// without a distance field, and shadow, keep the current program. The uniform locations are then
// cached together with the context serial.
void Label::updateShaderProgram() {
    const char* name = nullptr;
    switch (_currLabelEffect) {
        case LabelEffect::NORMAL:
            name = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
                   : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                                     : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
            break;
        case LabelEffect::OUTLINE: name = GLProgram::SHADER_NAME_LABEL_OUTLINE; break;
        case LabelEffect::GLOW:
            if (_useDistanceField) {
                name = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
            }
            break;
        case LabelEffect::SHADOW: return;
    }
    if (name != nullptr) {
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(name));
    }
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    // The effect-colour location matters only for the outline shader and a real glow shader.
    if (_currLabelEffect == LabelEffect::OUTLINE || (_currLabelEffect == LabelEffect::GLOW && name != nullptr)) {
        _uniformEffectColor = program->getUniformLocation("u_effectColor");
    }
    _uniformTextColor = program->getUniformLocation("u_textColor");
    // onDraw compares this serial to notice a context change and look the uniforms up again.
    _uniformsContextSerial = GL::contextSerial();
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    // The stored function also reaches a text sprite or shadow made later, through
    // _blendFuncDirty.
    if (_textSprite != nullptr) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode != nullptr) {
            _shadowNode->setBlendFunc(blendFunc);
        }
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    _isOpacityModifyRGB = isOpacityModifyRGB;
    // Every current child, letter sprites and internal nodes alike, follows the setting.
    for (Node* child : _children) {
        child->setOpacityModifyRGB(_isOpacityModifyRGB);
    }
    if (_reusedLetter != nullptr) {
        _reusedLetter->setOpacityModifyRGB(true);
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is the real value times the parent's, divided by 255. Real 200 with parent 128
    // gives 100.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    // The quads carry colour in their vertices, so they are rewritten here.
    updateColor();
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode != nullptr) {
            _shadowNode->updateDisplayedColor(_displayedColor);
        }
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Computed the same way as the colour. Real 255 with parent 128 gives 128.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode != nullptr) {
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

// Writes one colour into all four corners of every quad on every page. With opacity modifying RGB,
// the channels are premultiplied, so 255 at opacity 128 gives 128.
void Label::updateColor() {
    // No texture atlas means the label was never set up as a batch, and it has no quads to colour.
    if (_textureAtlas == nullptr) {
        return;
    }
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255.0f);
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch == nullptr) {
            continue;
        }
        TextureAtlas* atlas = batch->getTextureAtlas();
        const int64_t count = atlas->getTotalQuads();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (int64_t index = 0; index < count; ++index) {
            quads[index].bl.colors = color;
            quads[index].br.colors = color;
            quads[index].tl.colors = color;
            quads[index].tr.colors = color;
        }
    }
}

// ---- Node ----

std::string Label::getDescription() const {
    std::string utf8;
    // Shows the current UTF-16 text converted back, which may differ from the stored UTF-8 if a
    // conversion failed.
    StringUtils::UTF16ToUTF8(_currentUTF16String, utf8);
    std::string text = "<Label | Tag = " + std::to_string(_tag) + ", Label = '" + utf8 + "'>";
    return text;
}

void Label::setScaleX(float scaleX) { Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX); }
void Label::setScaleY(float scaleY) { Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY); }
void Label::setScale(float scale) { Node::setScale(_useDistanceField ? scale * _fontScale : scale); }
float Label::getScaleX() const { return _useDistanceField ? _scaleX / _fontScale : _scaleX; }
float Label::getScaleY() const { return _useDistanceField ? _scaleY / _fontScale : _scaleY; }

const Size& Label::getContentSize() const {
    // The size is computed lazily, so this const getter has to lay the label out.
    auto* self = const_cast<Label*>(this);
    if (_systemFontDirty) {
        self->updateFont();
    }
    if (_contentDirty) {
        self->updateContent();
    }
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const {
    // Refreshes the size first, so the box reflects the current text.
    getContentSize();
    return Node::getBoundingBox();
}

// Children come only from the label itself, through Node::addChild or the batch's own
// registration.
void Label::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
    logChildRefused();
}

void Label::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {
    logChildRefused();
}

SpriteBatchNode* Label::addSpriteWithoutQuad(Sprite* /*sprite*/, int /*z*/, int /*tag*/) {
    logChildRefused();
    return this;
}

void Label::logChildRefused() { log("a label takes no children from outside: the node is left as it was"); }

// Only direct children are taken. Content is marked dirty so the next layout rebuilds what was
// removed.
void Label::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->getParent() != this) {
        return;
    }
    _contentDirty = true;
    takeOutChild(this, child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    _contentDirty = true;
    takeOutEveryChild(cleanup);
}

// Clears the label's own pointers to the child whatever its parent is. The child is then removed
// only if it really sits in holder.
void Label::takeOutChild(SpriteBatchNode* holder, Node* child, bool cleanup) {
    if (child == nullptr) {
        return;
    }
    letGoOfChild(child);
    if (holder == nullptr || child->getParent() != holder) {
        return;
    }
    // The operation that takes the child out goes on after it, and its caller may read what it
    // returned (getContentSize's size): the label lasts until the frame ends, whoever lets go of
    // it meanwhile.
    retain();
    autorelease();
    RetainGuard keepChild(child);
    // The batch's own removal: the label's comes back here.
    holder->SpriteBatchNode::removeChild(child, cleanup);
}

// The batch takes every quad out with its children, the letters' included.
void Label::takeOutEveryChild(bool cleanup) {
    // Clears the quads of the first page; further pages lose theirs with their batch nodes.
    if (_textureAtlas != nullptr) {
        _textureAtlas->removeAllQuads();
    }
    if (_children.empty()) {
        return;
    }
    // Those there now, held and forgotten together: a callback of the first may lay the label
    // out, and what that makes stays.
    const Vector<Node*> leaving(_children);
    // All are forgotten before any is removed, so a callback of one never meets a pointer to a
    // sibling that is about to leave.
    for (Node* child : leaving) {
        letGoOfChild(child);
    }
    for (Node* child : leaving) {
        takeOutChild(this, child, cleanup);
    }
}

// Clears every pointer the label keeps to this child. Entry 0 is skipped because it is the label
// itself.
void Label::letGoOfChild(Node* child) {
    if (child == _textSprite) {
        _textSprite = nullptr;
    }
    if (child == _shadowNode) {
        _shadowNode = nullptr;
    }
    for (size_t page = 1; page < _batchNodes.size(); ++page) {
        if (_batchNodes[page] == child) {
            _batchNodes[page] = nullptr;
        }
    }
}

// Counts the quads on every page with a batch; visit compares this with _quadsLaidOut.
int64_t Label::quadsInBatches() const {
    int64_t quads = 0;
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch != nullptr) {
            quads += batch->getTextureAtlas()->getTotalQuads();
        }
    }
    return quads;
}

void Label::sortAllChildren() {}

// Skips invisible or empty labels, refreshes the font and content when they are dirty, and
// computes the shadow transform. It then draws the text sprite or the quads under the label's
// model-view matrix.
void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Empty text draws nothing at all, shadow included.
    if (!_visible || _originalUTF8String.empty()) {
        return;
    }
    if (_systemFontDirty) {
        updateFont();
    }
    // A letter sprite taken out of a further page's batch took its letter's quad with it.
    if (_fontAtlas != nullptr && !_contentDirty && quadsInBatches() != _quadsLaidOut) {
        _contentDirty = true;
    }
    if (_textSprite != nullptr && _textSprite->getTexture() != nullptr &&
        _textSprite->getTexture()->hasNameFromOtherContext()) {
        // The rendered text went with the GL context that held it: render it again here.
        _contentDirty = true;
    }
    if (_contentDirty) {
        updateContent();
    }
    // Updates _modelViewTransform and reports whether the transform changed since the last frame.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // Recomputed only when the shadow settings or the label's own transform changed.
    if (_shadowEnabled && _shadowBlurRadius <= 0 && (_shadowDirty || (flags & FLAGS_DIRTY_MASK) != 0)) {
        // The shadow is the label drawn again, moved by the offset.
        const Vec2 position = _position;
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        // Marked dirty so transform() recomputes with the moved position. It is marked again after
        // restoring, so the next real transform does not reuse the shifted one.
        _transformDirty = _inverseDirty = true;
        _shadowTransform = transform(parentTransform);
        _position = position;
        _transformDirty = _inverseDirty = true;
        _shadowDirty = false;
    }

    SceneContext* context = SceneContext::get();
    // The model-view matrix is pushed and loaded so children drawn as sprites use the label's
    // transform, then popped after the draw.
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_textSprite != nullptr) {
        drawTextSprite(renderer, flags);
    } else {
        draw(renderer, _modelViewTransform, flags);
    }
    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr) {
        return;
    }
    // Visibility is checked only when the transform changed, and the result is kept for later
    // frames.
    if ((flags & FLAGS_TRANSFORM_DIRTY) != 0) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (_insideBounds) {
        // Saved for onDraw, which runs later when the renderer executes the command.
        _drawTransform = transform;
        _customCommand.init(_globalZOrder);
        renderer->addCommand(&_customCommand, this);
    }
}

void Label::onDraw() {
    // Returns early only when the label's own page is the only one and holds no quads.
    if (_batchNodes.size() == 1 && (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0)) {
        return;
    }
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    // The uniform locations are looked up again whenever the GL context serial differs from the
    // one recorded with them.
    if (_uniformsContextSerial != GL::contextSerial()) {
        // The program was linked again in a new context, where its uniforms may sit elsewhere.
        _uniformEffectColor = program->getUniformLocation("u_effectColor");
        _uniformTextColor = program->getUniformLocation("u_textColor");
        _uniformsContextSerial = GL::contextSerial();
    }
    program->use();
    // The label's blend function is set before the shadow and text quads are drawn.
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_currentLabelType == LabelType::TTF) {
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    }
    if (_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW) {
        program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                          _effectColorF.a);
    }
    // Before the shadow: a letter sprite rewriting its quad writes its own colour too, which the
    // shadow's colour must cover.
    updateLetterSprites();
    // The shadow's quads are drawn first, so the text drawn after covers them.
    if (_shadowEnabled && _shadowBlurRadius <= 0) {
        drawShadowWithoutBlur();
    }
    // The text is drawn with the label's own transform, saved in draw.
    program->setUniformsForBuiltins(_drawTransform);
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch != nullptr) {
            batch->getTextureAtlas()->drawQuads();
        }
    }
}

// The pages' batches are drawn by the label, never visited: a letter sprite in any of them that
// moved, was hidden or was laid out again rewrites its quad only here.
void Label::updateLetterSprites() {
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch == nullptr) {
            continue;
        }
        for (Node* child : batch->getChildren()) {
            if (child->getTag() >= 0) {
                child->updateTransform();
            }
        }
    }
}

// Draws the same quads a second time with the shadow transform. Opacity is scaled by the shadow's,
// so 0.5 of 200 gives 100, and the colour becomes the shadow colour. Both are restored afterwards
// so the text's own draw uses its real colours.
void Label::drawShadowWithoutBlur() {
    const Color3B oldColor = _realColor;
    const uint8_t oldOpacity = _displayedOpacity;
    // Changed before setColor, so the quads it rewrites carry the shadow's opacity as well as its
    // colour.
    _displayedOpacity = static_cast<uint8_t>(_shadowOpacity * _displayedOpacity);
    setColor(_shadowColor);

    GLProgram* program = getGLProgram();
    // The text colour tints every vertex colour of a TrueType label: the shadow keeps its own.
    if (_currentLabelType == LabelType::TTF) {
        program->setUniformLocationWith4f(_uniformTextColor, 1, 1, 1, _textColorF.a);
    }
    program->setUniformsForBuiltins(_shadowTransform);
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch != nullptr) {
            batch->getTextureAtlas()->drawQuads();
        }
    }

    // Opacity is restored first, so setColor rewrites the quads with both real values.
    _displayedOpacity = oldOpacity;
    setColor(oldColor);
    if (_currentLabelType == LabelType::TTF) {
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    }
}

// Draws system-font text. The texture is rendered again when the text colour changed, since the
// fill colour is baked into it, and a shadow sprite is created lazily from the same texture.
void Label::drawTextSprite(Renderer* renderer, uint32_t parentFlags) {
    if (_fontDefinition.fontFillColor != Color3B(_textColor.r, _textColor.g, _textColor.b)) {
        updateContent();
    }
    if (_textSprite == nullptr) {
        return;
    }
    // The shadow sprite shares the text's texture, tinted and faded, and sits at the shadow
    // offset.
    if (_shadowEnabled && _shadowNode == nullptr) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowNode != nullptr) {
            if (_blendFuncDirty) {
                _shadowNode->setBlendFunc(_blendFunc);
            }
            _shadowNode->setAnchorPoint(Vec2::ZERO);
            _shadowNode->setColor(_shadowColor);
            _shadowNode->setOpacity(static_cast<uint8_t>(_shadowOpacity * _displayedOpacity));
            _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
            Node::addChild(_shadowNode, 0, -1);
        }
    }
    if (_shadowNode != nullptr) {
        // The shadow sprite is visited before the text sprite, so it draws behind.
        _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    }
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

}  // namespace tovik
