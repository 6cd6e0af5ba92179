#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "renderer/GLEnvironment.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/LayerGradient.h"
#include "tovik/2d/Scene.h"
#include "tovik/2d/TransitionFade.h"
#include "tovik/renderer/CustomCommand.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/GroupCommand.h"
#include "tovik/renderer/QuadCommand.h"

// Counts the engine's heap allocations while a flag is up. (The GL driver allocates with malloc,
// which this doesn't see: only the engine's own containers and objects are counted.)
namespace {
bool s_counting = false;
long s_allocations = 0;
}  // namespace

// Every plain form is replaced, so each allocation and its release go through the same pair.
namespace {
void* countedAllocation(std::size_t size) noexcept {
    if (s_counting) ++s_allocations;
    return std::malloc(size != 0 ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* memory = countedAllocation(size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* memory = countedAllocation(size)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace tovik {
namespace {

using testing::GLTestContext;
using testing::glContext;

TEST(FrameAllocationTest, SteadyFramesAllocateNothing) {
    Renderer* renderer = glContext().renderer();
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    const GLuint textures[2] = {GLTestContext::makeTexture(255, 0, 0, 255), GLTestContext::makeTexture(0, 255, 0, 255)};
    constexpr int kSprites = 300;
    static V3F_C4B_T2F_Quad quads[kSprites];
    static QuadCommand commands[kSprites];
    for (int i = 0; i < kSprites; ++i) quads[i] = GLTestContext::makeQuad(static_cast<float>(i % 60), 2, 1, 1, {});
    CustomCommand custom;
    int customRuns = 0;
    custom.func = [&customRuns] { ++customRuns; };
    GroupCommand group;

    auto frame = [&] {
        for (int i = 0; i < kSprites; ++i) {
            Mat4 transform = Mat4::IDENTITY;
            transform.translate(0, static_cast<float>(i / 60), 0);
            // A third of them alternate materials, one is drawn inside a group.
            const GLuint texture = i < 100 ? textures[i % 2] : textures[0];
            commands[i].init(static_cast<float>(i % 3) - 1, texture, state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[i],
                             1, transform);
            if (i == 150) {
                renderer->addCommand(&group);
                renderer->pushGroup(group.getRenderQueueID());
                renderer->addCommand(&commands[i]);
                renderer->popGroup();
            } else {
                renderer->addCommand(&commands[i]);
            }
        }
        custom.init(0);
        renderer->addCommand(&custom);
        renderer->render();
    };

    frame();  // the first frame sizes the queues
    s_allocations = 0;
    s_counting = true;
    int* volatile probe = new int(1);  // volatile: the compiler may not drop the allocation
    delete probe;
    ASSERT_EQ(s_allocations, 1) << "the counter sees the engine's allocations";
    s_allocations = 0;
    frame();
    frame();
    s_counting = false;
    EXPECT_EQ(s_allocations, 0);
    EXPECT_EQ(customRuns, 3);
    EXPECT_GT(renderer->getDrawnBatches(), 50) << "alternating materials drew in many calls";

    GL::deleteTexture(textures[0]);
    GL::deleteTexture(textures[1]);
}

// The director's whole frame over colour layers, first while a fade runs, then steady.
TEST(FrameAllocationTest, SceneFramesAllocateNothing) {
    Director* director = Director::getInstance();
    auto tick = [director] {
        glContext().clock().waitForNextRefresh();
        director->mainLoop();
    };
    Scene* first = Scene::create();
    first->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
    director->runWithScene(first);
    tick();
    tick();
    Scene* second = Scene::create();
    second->addChild(LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255)));
    director->replaceScene(TransitionFade::create(1.0f, second));
    tick();  // the switch to the fade makes its colour layer and actions
    tick();
    s_allocations = 0;
    s_counting = true;
    for (int i = 0; i < 10; ++i) tick();  // fading
    s_counting = false;
    EXPECT_EQ(s_allocations, 0) << "while fading";

    for (int i = 0; i < 60 && director->getRunningScene() != second; ++i) tick();
    ASSERT_EQ(director->getRunningScene(), second);
    tick();
    s_allocations = 0;
    s_counting = true;
    tick();
    tick();
    s_counting = false;
    EXPECT_EQ(s_allocations, 0) << "steady";

    // What follows in this process finds an empty scene running.
    director->replaceScene(Scene::create());
    tick();
}

}  // namespace
}  // namespace tovik
