#include "zamber/utils/Utils.h"

namespace zamber {
namespace utils {

void Utils::finishActivity() {}

void Utils::loadPromotion() {}

void Utils::setReadyToShowPromotion() {}

}  // namespace utils
}  // namespace zamber
