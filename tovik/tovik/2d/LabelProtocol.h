#pragma once
// What every text node offers: its text as UTF-8.

#include <string>

namespace tovik {

class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace tovik
