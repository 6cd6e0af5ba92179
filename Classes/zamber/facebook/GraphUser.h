#pragma once
// A user as the graph returns it: a map with the fields named below.

#include <string>

#include "zamber/facebook/GraphObject.h"

namespace zamber {
namespace facebook {

class GraphUser : public GraphObject {
public:
    static const std::string ID;
    static const std::string NAME;
    static const std::string FIRST_NAME;
    static const std::string LAST_NAME;
    static const std::string SCORE;
    static const std::string INSTALLED;

    // A new user with an empty map (autoreleased).
    static GraphUser* create();
};

}  // namespace facebook
}  // namespace zamber
