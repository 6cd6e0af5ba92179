#pragma once
// A named piece of behaviour attached to a node through its component container: entered when
// added, left when removed, and stepped with the node's per-frame update. Subclasses override
// onEnter, onExit and update; the base does nothing in them. A component does not retain its
// owner: the owner's container retains the component.

#include <string>

#include "tovik/base/Ref.h"

namespace tovik {

class Node;

class Component : public Ref {
public:
    Component() = default;
    ~Component() override = default;

    // The key the owner's container files the component under.
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    // Set by the container on adding, cleared on removing.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void update(float /*delta*/) {}

private:
    Node* _owner = nullptr;
    std::string _name;
};

}  // namespace tovik
