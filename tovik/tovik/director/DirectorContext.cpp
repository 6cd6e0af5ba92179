#include "tovik/director/DirectorContext.h"

#include "tovik/director/Director.h"
#include "tovik/ui/Layout.h"

namespace tovik {

namespace {

void bringUpDirector() { Director::getInstance(); }

// A lower module that asks for its context before anything asked for the director makes it,
// as asking for the director itself would.
const bool s_bringUpRegistered = (EngineContext::setBringUp(&bringUpDirector), true);

// The widget module registers its layout with the object factory as it loads, but a program
// that never names the layout would leave the widget library's layout out of the link, and the
// factory empty. The top, linked whole into every program, names the registration instead.
__attribute__((used)) const ObjectFactory::TInfo* const s_layoutRegistration = &ui::Layout::__Type;

}  // namespace

void DirectorContext::attach(Director* director) {
    // Never destroyed: a lower module may still look its context up from a static destructor.
    static DirectorContext* const context = new DirectorContext();
    context->_director = director;
    SceneContext::install(director != nullptr ? context : nullptr);
}

Vec2 DirectorContext::convertToGL(const Vec2& point) const { return _director->convertToGL(point); }

GLView* DirectorContext::getOpenGLView() const { return _director->getOpenGLView(); }
EventDispatcher* DirectorContext::getEventDispatcher() const { return _director->getEventDispatcher(); }
void DirectorContext::drawScene() { _director->drawScene(); }
void DirectorContext::mainLoop() { _director->mainLoop(); }
void DirectorContext::setWinSizeFromView(const Size& designSize) { _director->setWinSizeFromView(designSize); }

Scheduler* DirectorContext::getScheduler() const { return _director->getScheduler(); }
Renderer* DirectorContext::getRenderer() const { return _director->getRenderer(); }
float DirectorContext::getContentScaleFactor() const { return _director->getContentScaleFactor(); }
const Size& DirectorContext::getWinSize() const { return _director->getWinSize(); }
uint32_t DirectorContext::getTotalFrames() const { return _director->getTotalFrames(); }
double DirectorContext::getAnimationInterval() const { return _director->getAnimationInterval(); }
void DirectorContext::pushMatrix(MATRIX_STACK_TYPE type) { _director->pushMatrix(type); }
void DirectorContext::popMatrix(MATRIX_STACK_TYPE type) { _director->popMatrix(type); }
void DirectorContext::loadIdentityMatrix(MATRIX_STACK_TYPE type) { _director->loadIdentityMatrix(type); }
void DirectorContext::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) { _director->loadMatrix(type, mat); }
void DirectorContext::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    _director->multiplyMatrix(type, mat);
}
Mat4 DirectorContext::getMatrix(MATRIX_STACK_TYPE type) const { return _director->getMatrix(type); }
void DirectorContext::resetMatrixStack() { _director->resetMatrixStack(); }

ActionManager* DirectorContext::getActionManager() const { return _director->getActionManager(); }
TextureCache* DirectorContext::getTextureCache() const { return _director->getTextureCache(); }
Size DirectorContext::getWinSizeInPixels() const { return _director->getWinSizeInPixels(); }
Scene* DirectorContext::getRunningScene() const { return _director->getRunningScene(); }
void DirectorContext::replaceScene(Scene* scene) { _director->replaceScene(scene); }
bool DirectorContext::isSendCleanupToScene() const { return _director->isSendCleanupToScene(); }
void DirectorContext::setViewport() { _director->setViewport(); }
void DirectorContext::setProjection(Projection projection) { _director->setProjection(projection); }
SceneContext::Projection DirectorContext::getProjection() const { return _director->getProjection(); }

}  // namespace tovik
