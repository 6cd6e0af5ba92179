#include "zamber/twitter/Twitter.h"

#include "zamber/TwitterApple.h"

namespace zamber {
namespace twitter {

void Twitter::tweet(ServiceType type, const std::string& text, const std::string& imagePath, float x, float y) {
    ios::TwitterApple::tweet(type, text, imagePath, x, y);
}

}  // namespace twitter
}  // namespace zamber
