#pragma once
// One entry of a user's scores as the graph returns it: a map with the key "score".

#include "zamber/facebook/GraphObject.h"

namespace zamber {
namespace facebook {

class GraphScore : public GraphObject {
public:
    // The score read as a decimal number; 0 when missing or not a number.
    long getScore() const;
};

}  // namespace facebook
}  // namespace zamber
