/*
 * Draws a tree of PlatformViews with engine nodes over a GL view. showOver installs a per-frame
 * callback that calls drawOver with the root controller's view. visit compares that tree with the
 * cached entries and rebuilds every node when anything differs. Entries hold one view each in
 * depth-first order, with the look revision seen at build time. visit then copies each view's live
 * position, alpha and visibility into its node and draws. Each entry's view and the root node are
 * retained until clear.
 */
#include "views/OverlayRenderer.h"

#include <algorithm>

#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/FontAtlasCache.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/TTFConfig.h"
#include "tovik/base/StringUtils.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/Sprite.h"
#include "tovik/director/Director.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"
#include "views/PlatformView.h"
#include "views/PlatformViewController.h"
#include "views/WrappedText.h"

namespace {

// Clamped to 0..1, then rounded: 0.5 gives 0.5 * 255 + 0.5 = 128.
GLubyte channel(float value) { return static_cast<GLubyte>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

tovik::Color4B color4(const ViewColor& color) {
    return tovik::Color4B(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

// Autoreleased, as every engine node from a factory.
tovik::Node* newNode() {
    // Autoreleased, the node lives only while a parent or a retain holds it; rebuild retains the
    // root.
    auto* node = new tovik::Node();
    node->init();
    node->autorelease();
    return node;
}

}  // namespace

OverlayRenderer::OverlayRenderer(std::string fontFile) : _fontFile(std::move(fontFile)) {}

OverlayRenderer::~OverlayRenderer() {
    // Detaching first keeps the GL view from calling back into a destroyed renderer.
    showOver(nullptr);
    clear();
}

void OverlayRenderer::showOver(tovik::TKEAGLView* view) {
    // The new view is retained before the old one is released, so showOver with the view already
    // shown doesn't free it.
    if (view != nullptr) view->retain();
    if (_shownOver != nullptr) {
        _shownOver->setOverlay(nullptr);
        _shownOver->release();
    }
    _shownOver = view;
    if (view == nullptr) return;
    // The callback reads the root controller's view afresh on every frame.
    view->setOverlay([this] {
        PlatformViewController* root = PlatformViewController::getRoot();
        drawOver(root ? root->getView() : nullptr);
    });
}

void OverlayRenderer::clear() {
    // Drops the retain build took for each view.
    for (const Entry& entry : _entries) entry.view->release();
    _entries.clear();
    if (_rootNode) {
        // Pairs with the onEnter in rebuild.
        _rootNode->onExit();
        _rootNode->release();
        _rootNode = nullptr;
    }
    _root = nullptr;
}

// Walks the views in the same depth-first order build pushed them, one entry per view. A view in
// another place or with a new look revision fails the match. visit checks separately that every
// entry was used, which catches views removed at the end.
bool OverlayRenderer::matches(PlatformView* view, size_t& index) const {
    if (index >= _entries.size()) return false;
    const Entry& entry = _entries[index++];
    if (entry.view != view || entry.lookRevision != view->getLookRevision()) return false;
    for (PlatformView* subview : view->getSubviews()) {
        if (!matches(subview, index)) return false;
    }
    return true;
}

tovik::Node* OverlayRenderer::build(PlatformView* view) {
    using namespace tovik;
    Node* node = newNode();
    node->setCascadeOpacityEnabled(true);
    node->setAnchorPoint(Vec2::ZERO);
    const ViewRect& frame = view->getFrame();
    const float width = static_cast<float>(frame.width);
    const float height = static_cast<float>(frame.height);
    node->setContentSize(Size(width, height));
    view->retain();
    // Pushed before the subviews are built, giving the parent-first order that matches and update
    // rely on.
    _entries.push_back({view, view->getLookRevision(), node});

    if (const auto& background = view->getBackgroundColor()) {
        LayerColor* layer = LayerColor::create(color4(*background), width, height);
        layer->setCascadeOpacityEnabled(true);
        node->addChild(layer);
    }
    if (Image* image = view->getImage()) {
        auto* texture = new Texture2D();
        // A picture that gives no texture adds no sprite.
        if (texture->initWithImage(image)) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->setAnchorPoint(Vec2::ZERO);
            // The sprite's own size is the picture's pixels over the content scale, so it is
            // that size, not the pixels, that is stretched over the view.
            const Size drawn = sprite->getContentSize();
            // E.g. a 200 x 100 pixel picture at content scale 2 is 100 x 50; over a 300 x 150 view
            // it is scaled 3 on each axis. The floor avoids dividing by zero.
            sprite->setScale(width / std::max(drawn.width, 1e-3f), height / std::max(drawn.height, 1e-3f));
            node->addChild(sprite);
        }
        texture->release();
    }
    if (!view->getText().empty() && view->isTextWrapped()) {
        // A label exactly the view's size, which keeps the lines that fit in it: the size a
        // wrapped text's view is given from WrappedText::height.
        if (Label* label = Label::createWithSystemFont(view->getText(), WrappedText::kFontName, view->getTextPoints(),
                                                       Size(width, height), TextHAlignment::LEFT, TextVAlignment::TOP)) {
            label->setTextColor(color4(view->getTextColor()));
            label->setAnchorPoint(Vec2::ZERO);
            node->addChild(label);
        }
    } else if (!view->getText().empty() && !_fontFile.empty()) {
        if (Label* label = makeLabel(view->getText(), view->getTextPoints())) {
            label->setTextColor(color4(view->getTextColor()));
            label->setPosition(width / 2, height / 2);
            node->addChild(label);
        }
    }
    for (PlatformView* subview : view->getSubviews()) node->addChild(build(subview));
    return node;
}

tovik::Label* OverlayRenderer::makeLabel(const std::string& text, float points) const {
    using namespace tovik;
    // The texts' font has Latin letters only: a text with letters it lacks (a Chinese share,
    // say) is drawn with a system font that has them all, where the font's own would leave them
    // out.
    bool covered = false;
    std::u16string letters;
    // When no atlas can be made, covered stays false and the system font is used.
    if (FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(TTFConfig(_fontFile.c_str(), static_cast<int>(points)))) {
        // Text that isn't valid UTF-8 counts as not covered.
        covered = StringUtils::UTF8ToUTF16(text, letters);
        atlas->prepareLetterDefinitions(letters);
        FontLetterDefinition definition;
        for (char16_t letter : letters) {
            if (letter == u'\n') continue;
            covered = covered && atlas->getLetterDefinitionForChar(letter, definition) && definition.validDefinition;
        }
        // The atlas is only needed for this check.
        FontAtlasCache::releaseFontAtlas(atlas);
    }
    return covered ? Label::createWithTTF(text, _fontFile, points) : Label::createWithSystemFont(text, _fontFile, points);
}

void OverlayRenderer::rebuild(PlatformView* root) {
    clear();
    // Counted even when the root is null.
    ++_builds;
    if (root == nullptr) return;
    _root = root;
    _rootNode = newNode();
    // The retain keeps the root node beyond its autorelease; clear releases it.
    _rootNode->retain();
    _rootNode->setCascadeOpacityEnabled(true);
    _rootNode->addChild(build(root));
    _rootNode->onEnter();
}

void OverlayRenderer::update(PlatformView* view, size_t& index, double parentHeight) {
    // Relies on visit having matched or rebuilt the entries, so this view's entry is next in
    // order.
    const Entry& entry = _entries[index++];
    const ViewRect& frame = view->getFrame();
    const ViewPoint center = view->getPresentationCenter();
    // y grows downward in views and upward in nodes.
    entry.node->setPosition(static_cast<float>(center.x - frame.width / 2),
                            static_cast<float>(parentHeight - (center.y + frame.height / 2)));
    entry.node->setOpacity(channel(view->getPresentationAlpha()));
    entry.node->setVisible(!view->isHidden());
    // Children are placed within this view's height, since each node sits inside its parent's
    // node.
    for (PlatformView* subview : view->getSubviews()) update(subview, index, frame.height);
}

void OverlayRenderer::visit(PlatformView* root) {
    size_t index = 0;
    // Rebuilds when the root changed or is null, when any view differs, or when entries are left
    // over.
    if (root != _root || root == nullptr || !matches(root, index) || index != _entries.size()) rebuild(root);
    if (_rootNode == nullptr) return;

    tovik::Director* director = tovik::Director::getInstance();
    const ViewRect& frame = root->getFrame();
    const tovik::Size visible = director->getVisibleSize();
    const tovik::Vec2 origin = director->getVisibleOrigin();
    // A zero-size frame would divide by zero below, so nothing is drawn; the nodes are kept.
    if (frame.width <= 0 || frame.height <= 0) return;
    // The root view covers the visible area.
    _rootNode->setScale(static_cast<float>(visible.width / frame.width), static_cast<float>(visible.height / frame.height));
    _rootNode->setPosition(origin.x, origin.y);
    index = 0;
    update(root, index, frame.height);
    _rootNode->visit(director->getRenderer(), tovik::Mat4::IDENTITY, 0);
}

void OverlayRenderer::drawOver(PlatformView* root) {
    visit(root);
    // Renders only when a node tree exists.
    if (_rootNode != nullptr) tovik::Director::getInstance()->getRenderer()->render();
}
