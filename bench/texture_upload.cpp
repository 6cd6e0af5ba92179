// Making a 1024 x 1024 texture from a decoded RGBA image on a real GL (Mesa's llvmpipe,
// surfaceless), up to glFinish: as RGBA8888 (uploaded as it is) and as RGB565 (converted on the
// CPU first, then uploaded at half the bytes). The conversion alone is measured too.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/GLTestContext.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/Texture2D.h"

namespace {

using tovik::Image;
using tovik::Texture2D;
using PF = Texture2D::PixelFormat;

constexpr int kSize = 1024;

struct Setup {
    tovik::testing::GLTestContext context;
    Image* image = new Image();
    bool ready = false;
    Setup() {
        std::string error;
        if (!context.setUp(64, 64, &error)) return;
        std::vector<unsigned char> rgba(size_t(kSize) * kSize * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 7 + (i >> 12));
        ready = image->initWithRawData(rgba.data(), ssize_t(rgba.size()), kSize, kSize, 8, true);
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void upload(benchmark::State& state, PF format) {
    Setup& s = setup();
    if (!s.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        auto* texture = new Texture2D();
        texture->initWithImage(s.image, format);
        glFinish();
        if (texture->getName() == 0) state.SkipWithError("upload failed");
        texture->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

void BM_UploadRGBA8888(benchmark::State& state) { upload(state, PF::RGBA8888); }
void BM_UploadRGB565(benchmark::State& state) { upload(state, PF::RGB565); }

void BM_ConvertRGBA8888ToRGB565(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        ssize_t outLength = 0;
        Texture2D::convertDataToFormat(s.image->getData(), s.image->getDataLen(), PF::RGBA8888, PF::RGB565, &out,
                                       &outLength);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

}  // namespace

BENCHMARK(BM_UploadRGBA8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadRGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRGBA8888ToRGB565)->Unit(benchmark::kMillisecond);
