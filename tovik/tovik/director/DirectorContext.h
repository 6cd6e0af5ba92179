#pragma once
// The director as the modules below it see it: one object that implements every level's
// context (SceneContext and the contexts it extends) by asking the director, installed while a
// director exists. It also registers, as the engine loads, the bring-up that makes the director
// when a lower module needs it before anything else asked for it.

#include "tovik/2d/SceneContext.h"

namespace tovik {

class Director;

class DirectorContext final : public SceneContext {
public:
    // Installs the context over `director` in every level, or uninstalls it (null).
    static void attach(Director* director);

    Vec2 convertToGL(const Vec2& point) const override;

    GLView* getOpenGLView() const override;
    EventDispatcher* getEventDispatcher() const override;
    void drawScene() override;
    void mainLoop() override;
    void setWinSizeFromView(const Size& designSize) override;

    Scheduler* getScheduler() const override;
    Renderer* getRenderer() const override;
    float getContentScaleFactor() const override;
    const Size& getWinSize() const override;
    uint32_t getTotalFrames() const override;
    double getAnimationInterval() const override;
    void pushMatrix(MATRIX_STACK_TYPE type) override;
    void popMatrix(MATRIX_STACK_TYPE type) override;
    void loadIdentityMatrix(MATRIX_STACK_TYPE type) override;
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) override;
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) override;
    Mat4 getMatrix(MATRIX_STACK_TYPE type) const override;
    void resetMatrixStack() override;

    ActionManager* getActionManager() const override;
    TextureCache* getTextureCache() const override;
    Size getWinSizeInPixels() const override;
    Scene* getRunningScene() const override;
    void replaceScene(Scene* scene) override;
    bool isSendCleanupToScene() const override;
    void setViewport() override;
    void setProjection(Projection projection) override;
    Projection getProjection() const override;

private:
    DirectorContext() = default;
    ~DirectorContext() override = default;

    Director* _director = nullptr;
};

}  // namespace tovik
