// The sprite storm, three ways in one run: N sprites of one 32 x 32 texture in a 640 x 1136 window,
// each moved, turned and scaled every frame, on a real GL (Mesa's llvmpipe, surfaceless). Each
// sprite shows a 2 x 2 corner of the texture, so that llvmpipe's filling doesn't hide the cost
// of submitting.
//
// - engine: the setters on `Sprite`, the visit of the root `Node` and `Renderer::render`, then
//   glFinish;
// - plain loop: the same placements updated and the same four vertices per sprite computed and
//   written into a preallocated array, the least any engine must do on the CPU;
// - hand-written batch: the plain loop, then one buffer upload and one indexed draw per 10,922
//   quads with the engine's own program, then glFinish.
//
// BM_Storm runs the three one after the other in every iteration, so that the figures share the
// machine's state, and reports ns per sprite of each ("submit" is the work up to the last draw
// call, before glFinish) and the engine's ratios to the other two. BM_StormInstructions runs a
// fixed number of frames of the engine (kind 0), the plain loop (kind 1) or the hand-written
// batch (kind 2) through one function each, for counting instructions under callgrind
// (`make bench-instructions`).

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "renderer/GLTestContext.h"
#include "scenes/SceneRoot.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/PoolManager.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Texture2D.h"

namespace {

using tovik::Color4B;
using tovik::Mat4;
using tovik::Node;
using tovik::Sprite;
using tovik::V3F_C4B_T2F;
using tovik::V3F_C4B_T2F_Quad;
using tovik::testing::GLTestContext;
using Root = tovik::testing::SceneRoot;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr int kTextureSide = 32;
constexpr int kSpriteSide = 2;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int kInstructionFrames = 4;

// What the plain loop keeps per sprite: the placement, nothing else.
struct Placement {
    float x;
    float y;
    float rotation;
    float scale;
};

struct GLSetup {
    GLTestContext context;
    tovik::Texture2D* texture = nullptr;
    tovik::GLProgramState* state = nullptr;
    GLuint buffers[2] = {};
    bool ready = false;

    GLSetup() {
        std::string error;
        if (!context.setUp(kWidth, kHeight, &error)) {
            std::fprintf(stderr, "no OpenGL ES 2.0 context: %s\n", error.c_str());
            return;
        }
        // A white square with a transparent border, premultiplied.
        std::vector<unsigned char> pixels(kTextureSide * kTextureSide * 4, 255);
        for (int y = 0; y < kTextureSide; ++y) {
            for (int x = 0; x < kTextureSide; ++x) {
                if (x == 0 || y == 0 || x == kTextureSide - 1 || y == kTextureSide - 1) {
                    std::fill_n(&pixels[(y * kTextureSide + x) * 4], 4, 0);
                }
            }
        }
        texture = new tovik::Texture2D();
        texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                              tovik::Texture2D::PixelFormat::RGBA8888, kTextureSide, kTextureSide,
                              tovik::Size(kTextureSide, kTextureSide));
        state = tovik::GLProgramState::getOrCreateWithGLProgramName(
            tovik::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);

        // The hand-written batch's buffers: the same index pattern as the engine's.
        std::vector<GLushort> indices(static_cast<size_t>(tovik::Renderer::INDEX_VBO_SIZE));
        for (int q = 0; q < tovik::Renderer::VBO_SIZE; ++q) {
            const auto first = static_cast<GLushort>(q * 4);
            const GLushort pattern[6] = {first, static_cast<GLushort>(first + 1), static_cast<GLushort>(first + 2),
                                         static_cast<GLushort>(first + 3), static_cast<GLushort>(first + 2),
                                         static_cast<GLushort>(first + 1)};
            std::copy(pattern, pattern + 6, indices.begin() + q * 6);
        }
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        ready = state != nullptr && texture->getName() != 0;
    }
};

GLSetup& gl() {
    static GLSetup setup;
    return setup;
}

// The storm at N sprites, held both as engine sprites and as the plain loop's placements, which
// start equal and are moved alike.
struct Storm {
    Root* root = nullptr;
    std::vector<Sprite*> sprites;
    std::vector<Placement> placements;
    std::vector<V3F_C4B_T2F_Quad> vertices;
    V3F_C4B_T2F_Quad unitQuad;

    Storm(int count, tovik::Texture2D* texture) : placements(count), vertices(count) {
        root = Root::create();
        sprites.reserve(count);
        for (int i = 0; i < count; ++i) {
            Placement& p = placements[i];
            p.x = static_cast<float>((i * 37) % (kWidth - 32) + 16);
            p.y = static_cast<float>((i * 53) % (kHeight - 32) + 16);
            p.rotation = static_cast<float>(i % 360);
            p.scale = 1.0f;
            Sprite* sprite = Sprite::createWithTexture(texture, tovik::Rect(0, 0, kSpriteSide, kSpriteSide));
            sprite->setPosition(p.x, p.y);
            sprite->setRotation(p.rotation);
            root->addChild(sprite);
            sprites.push_back(sprite);
        }
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        unitQuad = sprites.empty() ? V3F_C4B_T2F_Quad() : sprites[0]->getQuad();
    }

    ~Storm() {
        root->release();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// One frame's change: a wobble of half a point, three degrees more, a breathing scale.
inline float wobble(long frame) { return static_cast<float>(frame & 1) - 0.5f; }

void moveSprites(Storm& storm, long frame) {
    const float w = wobble(frame);
    for (Sprite* sprite : storm.sprites) {
        sprite->setPosition(sprite->getPositionX() + w, sprite->getPositionY() - w);
        sprite->setRotation(sprite->getRotation() + 3);
        sprite->setScale(1.0f + 0.25f * w);
    }
}

// The plain loop: update, one sine and one cosine, four corners about the centre anchor.
void movePlain(Storm& storm, long frame) {
    const float w = wobble(frame);
    const float half = kSpriteSide / 2.0f;
    const V3F_C4B_T2F* source = &storm.unitQuad.tl;
    const size_t count = storm.placements.size();
    for (size_t i = 0; i < count; ++i) {
        Placement& p = storm.placements[i];
        p.x += w;
        p.y -= w;
        p.rotation += 3;
        p.scale = 1.0f + 0.25f * w;
        const float radians = p.rotation * kDegreesToRadians;
        const float cosine = std::cos(radians) * p.scale;
        const float sine = std::sin(radians) * p.scale;
        // Clockwise: x' = c x + s y, y' = -s x + c y, about the anchor at the centre.
        const float tx = p.x - cosine * half - sine * half;
        const float ty = p.y + sine * half - cosine * half;
        V3F_C4B_T2F* destination = &storm.vertices[i].tl;
        for (int corner = 0; corner < 4; ++corner) {
            const float x = source[corner].vertices.x;
            const float y = source[corner].vertices.y;
            destination[corner].vertices.x = cosine * x + sine * y + tx;
            destination[corner].vertices.y = -sine * x + cosine * y + ty;
            destination[corner].vertices.z = 0;
            destination[corner].colors = source[corner].colors;
            destination[corner].texCoords = source[corner].texCoords;
        }
    }
    benchmark::DoNotOptimize(storm.vertices.data());
}

// The engine's CPU side of a frame, up to the last draw call.
__attribute__((noinline)) void stormFrameEngine(Storm& storm, tovik::Renderer* renderer, long frame) {
    moveSprites(storm, frame);
    storm.root->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
}

__attribute__((noinline)) void stormFramePlain(Storm& storm, long frame) { movePlain(storm, frame); }

// The hand-written GLES2 batch: upload the plain loop's vertices and draw them with the engine's
// program, texture and blend function, through the engine's GL state cache so that both keep
// one view of the bound state.
void drawBatch(GLSetup& setup, Storm& storm) {
    const int count = static_cast<int>(storm.vertices.size());
    glBindBuffer(GL_ARRAY_BUFFER, setup.buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, setup.buffers[1]);
    tovik::GL::bindTexture2D(setup.texture->getName());
    tovik::GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setup.state->apply(Mat4::IDENTITY);
    tovik::GL::enableVertexAttribs(tovik::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const GLvoid*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const GLvoid*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const GLvoid*>(16));
    for (int start = 0; start < count; start += tovik::Renderer::VBO_SIZE) {
        const int quads = std::min(count - start, static_cast<int>(tovik::Renderer::VBO_SIZE));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * sizeof(V3F_C4B_T2F_Quad)),
                     &storm.vertices[start], GL_DYNAMIC_DRAW);
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

__attribute__((noinline)) void stormFrameBatch(GLSetup& setup, Storm& storm, long frame) {
    movePlain(storm, frame);
    drawBatch(setup, storm);
}

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_Storm(benchmark::State& state) {
    GLSetup& setup = gl();
    if (!setup.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Storm storm(count, setup.texture);
    tovik::Renderer* renderer = setup.context.renderer();
    long frame = 0;
    // One frame of each first: sorting, material ids and buffer storage happen once.
    setup.context.beginFrame();
    stormFrameEngine(storm, renderer, frame);
    movePlain(storm, frame++);
    drawBatch(setup, storm);
    glFinish();

    double engineSubmit = 0, engineFrame = 0, plain = 0, batchSubmit = 0, batchFrame = 0;
    int64_t drawCalls = 0;
    for (auto _ : state) {
        setup.context.beginFrame();
        glFinish();
        const Clock::time_point engineStart = Clock::now();
        stormFrameEngine(storm, renderer, frame);
        const Clock::time_point engineSubmitted = Clock::now();
        glFinish();
        const Clock::time_point engineDone = Clock::now();
        drawCalls = renderer->getDrawnBatches();

        const Clock::time_point plainStart = Clock::now();
        stormFramePlain(storm, frame);
        const Clock::time_point plainDone = Clock::now();

        setup.context.beginFrame();
        glFinish();
        const Clock::time_point batchStart = Clock::now();
        movePlain(storm, frame);
        drawBatch(setup, storm);
        const Clock::time_point batchSubmitted = Clock::now();
        glFinish();
        const Clock::time_point batchDone = Clock::now();
        ++frame;

        engineSubmit += seconds(engineStart, engineSubmitted);
        engineFrame += seconds(engineStart, engineDone);
        plain += seconds(plainStart, plainDone);
        batchSubmit += seconds(batchStart, batchSubmitted);
        batchFrame += seconds(batchStart, batchDone);
    }
    const double perSprite = 1e9 / (static_cast<double>(count) * static_cast<double>(state.iterations()));
    state.counters["engine_ns"] = engineFrame * perSprite;
    state.counters["engine_submit_ns"] = engineSubmit * perSprite;
    state.counters["batch_ns"] = batchFrame * perSprite;
    state.counters["batch_submit_ns"] = batchSubmit * perSprite;
    state.counters["plain_ns"] = plain * perSprite;
    state.counters["frame_vs_batch"] = batchFrame > 0 ? engineFrame / batchFrame : 0;
    state.counters["submit_vs_batch"] = batchSubmit > 0 ? engineSubmit / batchSubmit : 0;
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
}
BENCHMARK(BM_Storm)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("sprites")->UseRealTime()->Unit(benchmark::kMillisecond);

// kind 0: the engine's frame; kind 1: the plain loop; kind 2: the hand-written batch. Counted by
// callgrind from the first call of the frame function on; the frames before the loop are not
// counted.
void BM_StormInstructions(benchmark::State& state) {
    GLSetup& setup = gl();
    if (!setup.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const int64_t kind = state.range(1);
    Storm storm(count, setup.texture);
    tovik::Renderer* renderer = setup.context.renderer();
    // Warm frames through the inner calls, outside the counted functions.
    long frame = 0;
    for (; frame < 2; ++frame) {
        moveSprites(storm, frame);
        storm.root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        movePlain(storm, frame);
        drawBatch(setup, storm);
    }
    glFinish();
    for (auto _ : state) {
        if (kind == 0) {
            stormFrameEngine(storm, renderer, frame);
            glFinish();
        } else if (kind == 1) {
            stormFramePlain(storm, frame);
        } else {
            stormFrameBatch(setup, storm, frame);
            glFinish();
        }
        ++frame;
    }
    state.counters["frames"] = static_cast<double>(state.iterations());
    state.counters["sprites"] = count;
}
BENCHMARK(BM_StormInstructions)
    ->ArgsProduct({{10000}, {0, 1, 2}})
    ->ArgNames({"sprites", "kind"})
    ->Iterations(kInstructionFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
