// Per-sprite cost of the renderer's quad path on a real GL (Mesa's llvmpipe, surfaceless):
// recording N one-quad commands, then render(): CPU transform to world space, batching by
// material, one buffer upload and the draw calls, up to glFinish. Against it, the floor: a plain
// loop that transforms N quads by a 2D affine matrix into a preallocated vertex buffer, the
// least any renderer must do per sprite. Quads are 1 x 1 pixel so that llvmpipe's filling
// doesn't dominate. Compare time per sprite (the "per_sprite" counter) of the two. A third
// measure, the GL floor, uploads N quads already in world space and draws them in one call: what
// llvmpipe itself costs per sprite, whoever feeds it.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "renderer/GLTestContext.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/QuadCommand.h"
#include "tovik/renderer/Renderer.h"

namespace {

using tovik::BlendFunc;
using tovik::Color4B;
using tovik::Mat4;
using tovik::V3F_C4B_T2F_Quad;
using tovik::testing::GLTestContext;

constexpr int kMaxSprites = 50000;

// Sprites as a scene would hold them: one quad in local coordinates and a model-view matrix each.
struct Scene {
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<Mat4> transforms;
    std::vector<tovik::QuadCommand> commands;

    Scene() : quads(kMaxSprites), transforms(kMaxSprites), commands(kMaxSprites) {
        for (int i = 0; i < kMaxSprites; ++i) {
            quads[i] = GLTestContext::makeQuad(0, 0, 1, 1, Color4B(255, 255, 255, 255));
            const float angle = static_cast<float>(i % 360) * 0.0174533f;
            Mat4& m = transforms[i];
            m = Mat4::IDENTITY;
            m.m[0] = std::cos(angle);
            m.m[1] = std::sin(angle);
            m.m[4] = -std::sin(angle);
            m.m[5] = std::cos(angle);
            m.m[12] = static_cast<float>(i % 61) + 1;
            m.m[13] = static_cast<float>((i / 61) % 61) + 1;
        }
    }
};

struct GLSetup {
    GLTestContext context;
    GLuint textures[4] = {};
    tovik::GLProgramState* state = nullptr;
    bool ready = false;

    GLSetup() {
        std::string error;
        if (!context.setUp(64, 64, &error)) {
            std::fprintf(stderr, "no OpenGL ES 2.0 context: %s\n", error.c_str());
            return;
        }
        for (GLuint& texture : textures) texture = GLTestContext::makeTexture(255, 255, 255, 255);
        state = tovik::GLProgramState::getOrCreateWithGLProgramName(
            tovik::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ready = state != nullptr;
    }
};

GLSetup& gl() {
    static GLSetup setup;
    return setup;
}

Scene& scene() {
    static Scene sprites;
    return sprites;
}

// Arguments: sprite count, number of materials (alternating sprite by sprite).
void BM_RecordAndRenderQuads(benchmark::State& state) {
    GLSetup& setup = gl();
    if (!setup.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    Scene& sprites = scene();
    const int count = static_cast<int>(state.range(0));
    const int materials = static_cast<int>(state.range(1));
    tovik::Renderer* renderer = setup.context.renderer();
    setup.context.beginFrame();
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            tovik::QuadCommand& command = sprites.commands[i];
            command.init(0, setup.textures[i % materials], setup.state, BlendFunc::ALPHA_PREMULTIPLIED,
                         &sprites.quads[i], 1, sprites.transforms[i]);
            renderer->addCommand(&command);
        }
        renderer->render();
        glFinish();
    }
    state.counters["draw_calls"] = static_cast<double>(renderer->getDrawnBatches());
    state.counters["per_sprite"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordAndRenderQuads)
    ->ArgsProduct({{1000, 10000, 50000}, {1, 4}})
    ->ArgNames({"sprites", "materials"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The floor: transform each quad's four corners by a 2D affine matrix and write the 4 x 24
// bytes into a preallocated buffer.
void BM_AffineTransformFloor(benchmark::State& state) {
    Scene& sprites = scene();
    const int count = static_cast<int>(state.range(0));
    std::vector<V3F_C4B_T2F_Quad> buffer(static_cast<size_t>(count));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const float* m = sprites.transforms[i].m;
            const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
            const V3F_C4B_T2F_Quad& in = sprites.quads[i];
            V3F_C4B_T2F_Quad& out = buffer[i];
            const tovik::V3F_C4B_T2F* source = &in.tl;
            tovik::V3F_C4B_T2F* destination = &out.tl;
            for (int corner = 0; corner < 4; ++corner) {
                const float x = source[corner].vertices.x;
                const float y = source[corner].vertices.y;
                destination[corner].vertices.x = a * x + c * y + tx;
                destination[corner].vertices.y = b * x + d * y + ty;
                destination[corner].vertices.z = source[corner].vertices.z;
                destination[corner].colors = source[corner].colors;
                destination[corner].texCoords = source[corner].texCoords;
            }
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_sprite"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AffineTransformFloor)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->ArgName("sprites")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The GL floor: N quads already transformed, uploaded into one buffer and drawn in one call
// with the same program, up to glFinish.
void BM_GLUploadAndDrawFloor(benchmark::State& state) {
    GLSetup& setup = gl();
    if (!setup.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    Scene& sprites = scene();
    const int count = static_cast<int>(state.range(0));
    std::vector<V3F_C4B_T2F_Quad> world(sprites.quads.begin(), sprites.quads.begin() + count);
    for (int i = 0; i < count; ++i) {
        for (tovik::V3F_C4B_T2F* v = &world[i].tl; v != &world[i].tl + 4; ++v) {
            sprites.transforms[i].transformPoint(&v->vertices);
        }
    }
    std::vector<GLushort> indices(static_cast<size_t>(tovik::Renderer::INDEX_VBO_SIZE));
    for (int q = 0; q < tovik::Renderer::VBO_SIZE; ++q) {
        const GLushort first = static_cast<GLushort>(q * 4);
        const GLushort pattern[6] = {first, static_cast<GLushort>(first + 1), static_cast<GLushort>(first + 2),
                                     static_cast<GLushort>(first + 3), static_cast<GLushort>(first + 2),
                                     static_cast<GLushort>(first + 1)};
        std::copy(pattern, pattern + 6, indices.begin() + q * 6);
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    tovik::GL::bindTexture2D(setup.textures[0]);
    tovik::GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setup.state->apply(Mat4::IDENTITY);
    tovik::GL::enableVertexAttribs(tovik::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    constexpr GLsizei stride = sizeof(tovik::V3F_C4B_T2F);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const GLvoid*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const GLvoid*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const GLvoid*>(16));
    setup.context.beginFrame();
    for (auto _ : state) {
        for (int start = 0; start < count; start += tovik::Renderer::VBO_SIZE) {
            const int quads = std::min(count - start, static_cast<int>(tovik::Renderer::VBO_SIZE));
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * sizeof(V3F_C4B_T2F_Quad)), &world[start],
                         GL_DYNAMIC_DRAW);
            glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    tovik::GL::enableVertexAttribs(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    state.counters["per_sprite"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GLUploadAndDrawFloor)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->ArgName("sprites")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
