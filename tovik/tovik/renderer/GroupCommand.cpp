#include "tovik/renderer/GroupCommand.h"

#include "tovik/renderer/GroupCommandManager.h"
#include "tovik/renderer/RenderContext.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {

GroupCommand::GroupCommand() {
    _type = Type::GROUP_COMMAND;
    takeID();
}

GroupCommand::~GroupCommand() { giveIDBack(); }

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    giveIDBack();
    takeID();
}

void GroupCommand::takeID() {
    _manager = RenderContext::get()->getRenderer()->getGroupCommandManager();
    _manager->retain();
    _renderQueueID = _manager->getGroupID();
}

void GroupCommand::giveIDBack() {
    if (_manager == nullptr) {
        return;
    }
    // The manager may have outlived its renderer (the director was purged since): the id is
    // marked free there, where no one will ask for it again.
    _manager->releaseGroupID(_renderQueueID);
    _manager->release();
    _manager = nullptr;
}

}  // namespace tovik
