#include "tovik/2d/ComponentContainer.h"

#include "tovik/2d/Component.h"
#include "tovik/2d/Node.h"

namespace tovik {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() {
    if (_components != nullptr) {
        // A component kept alive elsewhere must not point at a container's dying owner.
        for (auto& entry : *_components) {
            entry.second->setOwner(nullptr);
        }
        delete _components;
        _components = nullptr;
    }
}

Component* ComponentContainer::get(const std::string& name) const {
    return _components != nullptr ? _components->at(name) : nullptr;
}

bool ComponentContainer::add(Component* component) {
    if (component == nullptr) {
        return false;
    }
    if (_components == nullptr) {
        _components = new Map<std::string, Component*>();
    }
    if (_components->at(component->getName()) != nullptr) {
        return false;
    }
    component->setOwner(_owner);
    _components->insert(component->getName(), component);
    component->onEnter();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    if (_components == nullptr) {
        return false;
    }
    Component* component = _components->at(name);
    if (component == nullptr) {
        return false;
    }
    // Kept alive through onExit, which may drop other references to it.
    component->retain();
    component->onExit();
    component->setOwner(nullptr);
    _components->erase(name);
    component->release();
    return true;
}

void ComponentContainer::removeAll() {
    if (_components == nullptr) {
        return;
    }
    // Detached first: an onExit may call back into this container.
    Map<std::string, Component*>* components = _components;
    _components = nullptr;
    for (auto& entry : *components) {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    delete components;
    _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float dt) {
    if (_components == nullptr) {
        return;
    }
    _owner->retain();
    // Stepped from a snapshot: an update may add or remove components, even all of them. Nested
    // steps stack their snapshots on the same array.
    const size_t first = _stepping.size();
    for (auto& entry : *_components) {
        entry.second->retain();
        _stepping.push_back(entry.second);
    }
    const size_t end = _stepping.size();
    for (size_t i = first; i < end; ++i) {
        Component* component = _stepping[i];
        // One removed by an earlier update this frame is skipped.
        if (component->getOwner() == _owner) {
            component->update(dt);
        }
    }
    for (size_t i = first; i < end; ++i) {
        _stepping[i]->release();
    }
    _stepping.resize(first);
    _owner->release();
}

bool ComponentContainer::isEmpty() const { return _components == nullptr || _components->empty(); }

}  // namespace tovik
