#include "zamber/facebook/GraphScore.h"

namespace zamber {
namespace facebook {

long GraphScore::getScore() const { return utils::ValueGetter::getLong(_value, "score"); }

}  // namespace facebook
}  // namespace zamber
