#pragma once
// A small text builder: placeholders in a text are replaced one call at a time, and the caller
// reads the result from `text`.

#include <string>

#include "tovik/base/Ref.h"

class MessageBuilder : public tovik::Ref {
public:
    // An autoreleased builder holding a copy of text.
    static MessageBuilder* create(const std::string& text);

    // Replaces the first occurrence of key with value; nothing when key does not occur (or is
    // empty). Returns this builder, so that calls chain.
    MessageBuilder* replace(const std::string& key, const std::string& value);

    std::string text;

protected:
    MessageBuilder() = default;
    ~MessageBuilder() override = default;
};
