#include "zamber/facebook/WebDialog.h"

namespace zamber {
namespace facebook {

tovik::Vector<WebDialog*> WebDialog::_dialogs;

}  // namespace facebook
}  // namespace zamber
