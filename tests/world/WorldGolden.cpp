/*
 * Checks a rendered GL frame against a stored PNG reference. matchesWorldGolden only passes the
 * world's frame size on to matchesHalvedGolden. That function averages the frame into a buffer
 * flipped to top-row-first order, loads the reference, and counts the pixels where any channel is
 * off by more than the tolerance. saveRgb writes both a new reference and the actual picture kept
 * after a failure.
 */
#include "WorldGolden.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "WorldTestSupport.h"
#include "tovik/platform/Image.h"

namespace game_testing {

namespace {

// Returns true only if both the raw-data setup and the save succeed; the image is released on
// either path.
bool saveRgb(const std::vector<unsigned char>& rgb, int width, int height, const std::string& path) {
    auto* image = new tovik::Image();
    const bool ok = image->initWithRawData(rgb.data(), static_cast<ssize_t>(rgb.size()), width, height, 8) &&
                    image->saveToFile(path, true);
    image->release();
    return ok;
}

}  // namespace

::testing::AssertionResult matchesWorldGolden(const tovik::testing::GLTestContext& gl, const std::string& name,
                                              int tolerance) {
    return matchesHalvedGolden(gl, kWorldWidth, kWorldHeight, name, tolerance);
}

::testing::AssertionResult matchesHalvedGolden(const tovik::testing::GLTestContext& gl, int frameWidth,
                                               int frameHeight, const std::string& name, int tolerance) {
    // Integer halving drops an odd last row or column; for example, 641 gives 320.
    const int width = frameWidth / 2;
    const int height = frameHeight / 2;
    // Halved, in image order (top row first), opaque RGBA as the image writer takes it.
    std::vector<unsigned char> actual(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Frame rows are read from frameHeight - 1 downward, so image row 0 of a
                    // 960-high frame averages frame rows 959 and 958.
                    const tovik::Color4B c = gl.pixel(2 * x + dx, frameHeight - 1 - (2 * y + dy));
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            }
            unsigned char* p = &actual[static_cast<size_t>((y * width + x) * 4)];
            // Adding 2 before dividing rounds to the nearest value: a sum of 6 gives 2, and 1021
            // gives 255.
            for (int channel = 0; channel < 3; ++channel) p[channel] = static_cast<unsigned char>((sum[channel] + 2) / 4);
            p[3] = 255;
        }
    }

    const std::string goldenPath = std::string(TOVIK_TEST_DATA_DIR) + "/golden/" + name + ".png";
    struct stat info;
    // A reference is written only when it is missing and the variable is set, so an existing file
    // is never overwritten. If the variable is unset, a missing file ends up failing as unusable
    // below.
    if (stat(goldenPath.c_str(), &info) != 0 && std::getenv("TOVIK_UPDATE_GOLDEN") != nullptr) {
        if (!saveRgb(actual, width, height, goldenPath)) return ::testing::AssertionFailure() << "can't write " << goldenPath;
        return ::testing::AssertionSuccess() << "wrote " << goldenPath;
    }

    auto* golden = new tovik::Image();
    const size_t rgbSize = static_cast<size_t>(width * height * 3);
    // The reference must hold exactly 3 bytes per pixel at the halved size, so an RGBA file is
    // rejected here.
    const bool usable = golden->initWithImageFile(goldenPath) && golden->getWidth() == width &&
                        golden->getHeight() == height && golden->getDataLen() == static_cast<ssize_t>(rgbSize);
    std::vector<unsigned char> expected;
    if (usable) expected.assign(golden->getData(), golden->getData() + rgbSize);
    golden->release();
    if (!usable) return ::testing::AssertionFailure() << "no usable reference image " << goldenPath;

    int mismatches = 0;
    int worst = 0;
    // The actual buffer has a stride of 4 and the reference a stride of 3. A pixel counts once
    // however many of its channels differ, while worst tracks the largest delta even when it is
    // within tolerance.
    for (int i = 0; i < width * height; ++i) {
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
    // mkdir's result isn't checked, so an existing directory doesn't stop the save.
    mkdir(outDir.c_str(), 0755);
    saveRgb(actual, width, height, outDir + "/" + name + ".actual.png");
    return ::testing::AssertionFailure() << name << ": " << mismatches << " pixels differ (worst by " << worst
                                         << "); actual picture in " << outDir;
}

}  // namespace game_testing
