/*
 * Shrinks a frame to half size by averaging each 2 x 2 block and compares its RGB with a reference
 * PNG. When the reference is missing and TOVIK_UPDATE_GOLDEN is set, the shrunk picture is written
 * as the new reference instead. When pixels differ, the shrunk picture is saved under the build
 * directory. loadRgba reads PNGs as RGBA with alpha set opaque, and saveRgb writes a buffer
 * through tovik::Image. fileMatchesGolden loads a screenshot and hands it to matchesGolden, so
 * screenshots are halved in the same way.
 */
#include "RoundGolden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tovik/platform/Image.h"

namespace round_testing {

namespace {

const std::string kGoldenDir = std::string(TOVIK_TEST_DATA_DIR) + "/golden/round";

bool saveRgb(const std::vector<uint8_t>& rgba, int width, int height, const std::string& path) {
    // The image is released whether or not the save succeeds, so it never outlives the call.
    auto* image = new tovik::Image();
    const bool ok = image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8) &&
                    image->saveToFile(path, true);
    image->release();
    return ok;
}

// RGB(A) pixels of a PNG, as RGBA; empty when it can't be read.
std::vector<uint8_t> loadRgba(const std::string& path, int* width, int* height) {
    std::vector<uint8_t> rgba;
    auto* image = new tovik::Image();
    if (image->initWithImageFile(path)) {
        *width = image->getWidth();
        *height = image->getHeight();
        const size_t pixels = static_cast<size_t>(*width) * static_cast<size_t>(*height);
        // The channel count comes from the data length. For example, a 320 x 480 RGB PNG gives
        // 460800 / 153600 = 3. Any count other than 3 or 4 leaves rgba empty, and callers treat
        // that as unreadable.
        const size_t channels = pixels > 0 ? static_cast<size_t>(image->getDataLen()) / pixels : 0;
        if (channels == 3 || channels == 4) {
            rgba.resize(pixels * 4);
            for (size_t i = 0; i < pixels; ++i) {
                for (size_t c = 0; c < 3; ++c) rgba[i * 4 + c] = image->getData()[i * channels + c];
                rgba[i * 4 + 3] = 255;
            }
        }
    }
    image->release();
    return rgba;
}

}  // namespace

::testing::AssertionResult matchesGolden(const std::vector<uint8_t>& rgba, int width, int height,
                                         const std::string& name, int tolerance) {
    // Integer halving drops a final odd row or column. At the round's 640 x 960 the result is 320
    // x 480.
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    std::vector<uint8_t> actual(static_cast<size_t>(halfWidth * halfHeight * 4));
    for (int y = 0; y < halfHeight; ++y) {
        for (int x = 0; x < halfWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        sum += rgba[static_cast<size_t>(((2 * y + dy) * width + 2 * x + dx) * 4 + c)];
                    }
                }
                // Adding 2 rounds the mean to nearest. For example, 10 + 11 + 11 + 11 = 43 gives
                // 45 / 4 = 11.
                actual[static_cast<size_t>((y * halfWidth + x) * 4 + c)] = static_cast<uint8_t>((sum + 2) / 4);
            }
            actual[static_cast<size_t>((y * halfWidth + x) * 4 + 3)] = 255;
        }
    }

    const std::string goldenPath = kGoldenDir + "/" + name + ".png";
    // An existing reference is never overwritten, and writing one reports success, so the first
    // run only records the picture.
    if (!std::filesystem::exists(goldenPath) && std::getenv("TOVIK_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(kGoldenDir);
        if (!saveRgb(actual, halfWidth, halfHeight, goldenPath)) {
            return ::testing::AssertionFailure() << "can't write " << goldenPath;
        }
        return ::testing::AssertionSuccess() << "wrote " << goldenPath;
    }
    int goldenWidth = 0;
    int goldenHeight = 0;
    const std::vector<uint8_t> expected = loadRgba(goldenPath, &goldenWidth, &goldenHeight);
    // A reference of a different size fails here rather than being compared out of bounds.
    if (expected.empty() || goldenWidth != halfWidth || goldenHeight != halfHeight) {
        return ::testing::AssertionFailure() << "no usable reference image " << goldenPath;
    }
    int mismatches = 0;
    int worst = 0;
    // A pixel counts once however many of its channels exceed tolerance. worst tracks the largest
    // channel delta seen, including deltas within tolerance.
    for (size_t i = 0; i < actual.size(); i += 4) {
        bool differs = false;
        for (size_t c = 0; c < 3; ++c) {
            const int delta = std::abs(int(actual[i + c]) - int(expected[i + c]));
            worst = std::max(worst, delta);
            differs = differs || delta > tolerance;
        }
        mismatches += differs ? 1 : 0;
    }
    if (mismatches == 0) return ::testing::AssertionSuccess();
    const std::string outDir = std::string(TOVIK_BUILD_DIR) + "/golden/round";
    std::filesystem::create_directories(outDir);
    saveRgb(actual, halfWidth, halfHeight, outDir + "/" + name + ".actual.png");
    return ::testing::AssertionFailure() << name << ": " << mismatches << " pixels differ (worst by " << worst
                                         << "); actual picture in " << outDir;
}

::testing::AssertionResult fileMatchesGolden(const std::string& path, const std::string& name, int tolerance) {
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> rgba = loadRgba(path, &width, &height);
    if (rgba.empty()) return ::testing::AssertionFailure() << "can't read " << path;
    return matchesGolden(rgba, width, height, name, tolerance);
}

}  // namespace round_testing
