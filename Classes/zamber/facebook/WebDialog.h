#pragma once
// The social network's web dialogs. None is ever shown in this game; the registry that would
// keep open dialogs alive exists and stays empty.

#include "tovik/base/Ref.h"
#include "tovik/base/Vector.h"

namespace zamber {
namespace facebook {

class WebDialog : public tovik::Ref {
public:
    static const tovik::Vector<WebDialog*>& getDialogs() { return _dialogs; }

private:
    static tovik::Vector<WebDialog*> _dialogs;
};

}  // namespace facebook
}  // namespace zamber
