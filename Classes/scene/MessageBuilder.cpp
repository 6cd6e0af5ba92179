/*
 * Builds a message by swapping values into a copied text, one first-occurrence replacement per
 * chained call; create returns an autoreleased builder.
 */
#include "scene/MessageBuilder.h"

MessageBuilder* MessageBuilder::create(const std::string& text) {
    auto* builder = new MessageBuilder();
    builder->text = text;
    builder->autorelease();
    return builder;
}

MessageBuilder* MessageBuilder::replace(const std::string& key, const std::string& value) {
    if (key.empty()) return this;
    const size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), value);
    return this;
}
