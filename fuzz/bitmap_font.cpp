// Bitmap-font descriptions, text or binary: any bytes parse or are refused, never a crash; what
// parses keeps every definition it reports findable and within the limits.
#include <cstdint>
#include <cstdlib>

#include "tovik/2d/BMFontConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tovik::BMFontConfiguration configuration;
    if (!configuration.parseData(data, size, "/fonts/fuzz.fnt")) {
        if (configuration.getCharacterSet() != nullptr || configuration.getFontDefCount() != 0) std::abort();
        return 0;
    }
    if (configuration.getFontDefCount() > tovik::BMFontConfiguration::kMaxFontDefinitions ||
        configuration.getKerningPairCount() > tovik::BMFontConfiguration::kMaxKerningPairs ||
        configuration.getCharacterSet()->size() != configuration.getFontDefCount()) {
        std::abort();
    }
    configuration.forEachFontDef([&](const tovik::_BMFontDef& definition) {
        if (configuration.getFontDef(definition.charID) != &definition) std::abort();
    });
    configuration.getKerningAmount('A', 'V');
    return 0;
}
