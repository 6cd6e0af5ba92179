#pragma once
// The container widget: arranges its widget children with a manager chosen by its layout type,
// optionally clips them to its rectangle with the stencil buffer or a scissor rectangle, draws
// an optional background colour, gradient or image behind them, and routes directional focus
// among its children.

#include <GLES2/gl2.h>

#include <functional>
#include <string>

#include "tovik/base/ObjectFactory.h"
#include "tovik/math/Color3B.h"
#include "tovik/renderer/CustomCommand.h"
#include "tovik/renderer/GroupCommand.h"
#include "tovik/ui/LayoutProtocol.h"
#include "tovik/ui/Widget.h"

namespace tovik {

class DrawNode;
class LayerColor;
class LayerGradient;

namespace ui {

class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType { NONE = 0, SOLID = 1, GRADIENT = 2 };

    // Null when init fails. Autoreleased.
    static Layout* create();
    // The object factory's creator.
    static Ref* createInstance();
    // The layout's registration with the object factory under "Layout", made before main. The
    // director names it, so that every program that links the engine holds it.
    static const ObjectFactory::TInfo __Type;
    Layout();
    ~Layout() override;

    bool init() override;
    std::string getDescription() const override { return "Layout"; }

    // ---- Children: every form supplies the parameter the layout type needs ----
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // ---- Layout ----
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    void requestDoLayout() { _doLayoutDirty = true; }
    bool isLayoutDirty() const { return _doLayoutDirty; }
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return _contentSize; }
    const Vector<Node*>& getLayoutElements() const override { return _children; }
    void doLayout() override;

    // ---- Clipping ----
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The rectangle a scissor clips to, in world points, cut by enclosing clipping layouts.
    const Rect& getClippingRect();
    DrawNode* getClippingStencil() const { return _clippingStencil; }
    // The drawing surface's stencil bits, read the first time stencil clipping is enabled; -1
    // before.
    static int getStencilBits() { return s_stencilBits; }

    // ---- Background ----
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _color; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _gradientStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gradientEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _colorOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }
    void setBackGroundImage(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void removeBackGroundImage();
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    void setBackGroundImageOpacity(uint8_t opacity);
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    Node* getBackGroundImage() const { return _backGroundImage; }
    LayerColor* getColorLayer() const { return _colorRender; }
    LayerGradient* getGradientLayer() const { return _gradientRender; }

    // ---- Focus ----
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // The children's size summed as focus measures them.
    Size getLayoutAccumulatedSize() const;

    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    // ---- Life ----
    void onEnter() override;
    void onExit() override;
    using Widget::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    void supplyTheLayoutParameterLackToChild(Widget* child);
    void setStencilClippingSize(const Size& size);
    void addBackGroundImage();

    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void drawFullScreenQuadClearStencil();

    // Focus among the children.
    Vec2 getWorldCenterPoint(Widget* widget) const;
    float calculateNearestDistance(Widget* baseWidget) const;
    float calculateFarthestDistance(Widget* baseWidget) const;
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFirstFocusEnabledWidgetIndex() const;
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    Widget* findFirstNonLayoutWidget();
    Widget* getChildWidgetByIndex(ptrdiff_t index) const;
    bool checkFocusEnabledChild() const;
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* focusedOrPassedTo(FocusDirection direction, Widget* current, Widget* next);

    bool _clippingEnabled = false;
    bool _backGroundScale9Enabled = false;
    Node* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _color = Color3B::WHITE;
    Color3B _gradientStartColor = Color3B::WHITE;
    Color3B _gradientEndColor = Color3B::WHITE;
    Vec2 _alongVector = Vec2(0, -1);
    uint8_t _colorOpacity = 255;
    Size _backGroundImageTextureSize;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;
    Rect _clippingRect;
    bool _doLayoutDirty = true;
    bool _clippingRectDirty = true;

    // The stencil state found before this layout's clipping, put back after it.
    GLboolean _currentStencilEnabled = GL_FALSE;
    GLuint _currentStencilWriteMask = ~0u;
    GLenum _currentStencilFunc = GL_ALWAYS;
    GLint _currentStencilRef = 0;
    GLuint _currentStencilValueMask = ~0u;
    GLenum _currentStencilFail = GL_KEEP;
    GLenum _currentStencilPassDepthFail = GL_KEEP;
    GLenum _currentStencilPassDepthPass = GL_KEEP;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    // The scissor state found before this layout's clipping, put back after it.
    GLboolean _scissorOldState = GL_FALSE;
    Rect _clippingOldRect;

    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    GLuint _mask_layer_le = 0;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;

    // Nested stencil clippings, counted while the frame is drawn: each takes the next bit.
    static GLint s_layer;
    // Nested stencil clippings, counted while the tree is visited; deeper than the surface has
    // bits, a layout draws its children unclipped.
    static int s_stencilVisitDepth;
    static GLint s_stencilBits;
};

}  // namespace ui
}  // namespace tovik
