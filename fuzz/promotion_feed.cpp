// Reads arbitrary bytes as a promotion feed, record by record, as the overlay does, and checks
// that every record it accepts passes the value checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "promo/PromotionFeed.h"
#include "zamber/utils/URLOpener.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PromotionFeed feed(std::string(reinterpret_cast<const char*>(data), size));
    size_t records = 0;
    while (feed.nextRecord()) {
        if (!PromotionFeed::isValidId(feed.currentId())) std::abort();
        // Alternate between reading a record whole and passing over it by its Id, as stored
        // entries are.
        if (records++ % 2 == 0) continue;
        PromotionRecord record;
        if (!feed.readFields(record)) continue;
        // An empty repeat count is a new entry shown once; anything else is digits.
        if (!record.repeat.empty() && !PromotionFeed::isDigits(record.repeat, PromotionFeed::kMaxDigits)) std::abort();
        if (!record.link.empty() && !URLOpener::isWebURL(record.link)) std::abort();
        if (!record.image.empty() && !URLOpener::isWebURL(record.image)) std::abort();
        if (!PromotionFeed::isValidScheme(record.appName)) std::abort();
        if (record.link.size() > PromotionFeed::kMaxValueLength) std::abort();
    }
    return 0;
}
