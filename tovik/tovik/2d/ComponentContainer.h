#pragma once
// A node's components, by name. The owner node creates its container on the first
// addComponent and deletes it when it dies; the container retains each component while it
// holds it and passes the owner's per-frame update on to all of them. The map is made on the
// first add, so a node that never had a component carries no map.

#include <string>
#include <vector>

#include "tovik/base/Map.h"

namespace tovik {

class Component;
class Node;

class ComponentContainer {
public:
    // The owner is not retained: it owns the container.
    explicit ComponentContainer(Node* owner);
    virtual ~ComponentContainer();

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // Null without components or when none has the name.
    virtual Component* get(const std::string& name) const;
    // False, changing nothing, for null or when a component of that name is present; otherwise
    // retains it, makes the owner its owner and enters it.
    virtual bool add(Component* component);
    // False when none has the name; otherwise the component leaves, loses its owner and is
    // released.
    virtual bool remove(const std::string& name);
    // Every component leaves and is released, the map goes, and the owner's per-frame update is
    // unscheduled.
    virtual void removeAll();
    // Steps every component by dt, with the owner kept alive meanwhile.
    virtual void visit(float dt);

    bool isEmpty() const;

private:
    Map<std::string, Component*>* _components = nullptr;
    Node* _owner = nullptr;
    // The components being stepped, retained for the step: an update may remove any of them.
    // Kept between frames so that stepping allocates nothing.
    std::vector<Component*> _stepping;
};

}  // namespace tovik
