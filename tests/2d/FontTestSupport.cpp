/*
 * Font tests take the 2d draw tests' shared GL context, reporting only whether it exists.
 */
#include "2d/FontTestSupport.h"

#include "2d/DrawTestContext.h"

namespace tovik {
namespace testing {

bool fontGLContext(std::string* error) { return drawContext(error) != nullptr; }

}  // namespace testing
}  // namespace tovik
