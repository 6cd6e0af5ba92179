#include "WorldGolden.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "WorldTestSupport.h"
#include "tovik/platform/Image.h"

namespace game_testing {

namespace {

constexpr int kWidth = kWorldWidth / 2;
constexpr int kHeight = kWorldHeight / 2;

bool saveRgb(const std::vector<unsigned char>& rgb, const std::string& path) {
    auto* image = new tovik::Image();
    const bool ok = image->initWithRawData(rgb.data(), static_cast<ssize_t>(rgb.size()), kWidth, kHeight, 8) &&
                    image->saveToFile(path, true);
    image->release();
    return ok;
}

}  // namespace

::testing::AssertionResult matchesWorldGolden(const tovik::testing::GLTestContext& gl, const std::string& name,
                                              int tolerance) {
    // Halved, in image order (top row first), opaque RGBA as the image writer takes it.
    std::vector<unsigned char> actual(static_cast<size_t>(kWidth * kHeight * 4));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const tovik::Color4B c = gl.pixel(2 * x + dx, kWorldHeight - 1 - (2 * y + dy));
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            }
            unsigned char* p = &actual[static_cast<size_t>((y * kWidth + x) * 4)];
            for (int channel = 0; channel < 3; ++channel) p[channel] = static_cast<unsigned char>((sum[channel] + 2) / 4);
            p[3] = 255;
        }
    }

    const std::string goldenPath = std::string(TOVIK_TEST_DATA_DIR) + "/golden/" + name + ".png";
    struct stat info;
    if (stat(goldenPath.c_str(), &info) != 0 && std::getenv("TOVIK_UPDATE_GOLDEN") != nullptr) {
        if (!saveRgb(actual, goldenPath)) return ::testing::AssertionFailure() << "can't write " << goldenPath;
        return ::testing::AssertionSuccess() << "wrote " << goldenPath;
    }

    auto* golden = new tovik::Image();
    const size_t rgbSize = static_cast<size_t>(kWidth * kHeight * 3);
    const bool usable = golden->initWithImageFile(goldenPath) && golden->getWidth() == kWidth &&
                        golden->getHeight() == kHeight && golden->getDataLen() == static_cast<ssize_t>(rgbSize);
    std::vector<unsigned char> expected;
    if (usable) expected.assign(golden->getData(), golden->getData() + rgbSize);
    golden->release();
    if (!usable) return ::testing::AssertionFailure() << "no usable reference image " << goldenPath;

    int mismatches = 0;
    int worst = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        bool differs = false;
        for (int channel = 0; channel < 3; ++channel) {
            const int delta = std::abs(int(actual[static_cast<size_t>(i * 4 + channel)]) -
                                       int(expected[static_cast<size_t>(i * 3 + channel)]));
            worst = std::max(worst, delta);
            differs = differs || delta > tolerance;
        }
        if (differs) ++mismatches;
    }
    if (mismatches == 0) return ::testing::AssertionSuccess();
    const std::string outDir = std::string(TOVIK_BUILD_DIR) + "/golden";
    mkdir(outDir.c_str(), 0755);
    saveRgb(actual, outDir + "/" + name + ".actual.png");
    return ::testing::AssertionFailure() << name << ": " << mismatches << " pixels differ (worst by " << worst
                                         << "); actual picture in " << outDir;
}

}  // namespace game_testing
