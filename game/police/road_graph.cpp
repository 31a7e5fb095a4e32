/*
 * Prepares the road graph at load: each node works out whether a junction follows it, and each
 * path hands its first node's mode to its other nodes.
 */
#include "game/police/road_graph.h"

#include "game/police/junctions.h"
#include "platform/core/log.h"

namespace game {

void Node::describe(platform::TypeBuilder<Node>& b) {
    b.field("previousNode", &Node::previousNode);
    b.field("nextNode", &Node::nextNode);
    b.field("widthDistance", &Node::widthDistance);
    b.field("trafficMode", &Node::trafficMode);
    b.field("nodeState", &Node::nodeState);
    b.field("mode", &Node::mode);
    b.field("parentPath", &Node::parentPath);
    b.field("firistNode", &Node::firistNode);
    b.field("lastNode", &Node::lastNode);
    b.field("trafficNode", &Node::trafficNode);
    b.field("nodeColor", &Node::nodeColor);
}

void Node::awake() {
    // Only the first missing neighbour is logged, and nodeState then stays as it was. Testing
    // nextNode before the last branch also guards its use there.
    if (!previousNode) {
        platform::log("previousNode is missing on : {} Node {}", parentPath, object().name);
    } else if (!nextNode) {
        platform::log("NextNode is missing on : {} Node {}", parentPath, object().name);
    } else {
        // The light of the node before a junction stops cars driving toward the junction.
        nodeState = nextNode->object().getComponent<WaysControl>() ? "NextPoint" : "PreviousPoint";
    }
}

void VehiclePath::describe(platform::TypeBuilder<VehiclePath>& b) {
    b.field("firstNode", &VehiclePath::firstNode);
    b.field("nodeComponent", &VehiclePath::nodeComponent);
    b.field("pathColor", &VehiclePath::pathColor);
}

// Copies the mode as it stands at this moment, so a later change to the first node does not reach
// the rest.
void VehiclePath::start() {
    // The whole path is one-way or two-way as its first node's junction says.
    const auto& children = transform().children();
    if (children.empty()) return;
    firstNode = children.front();
    nodeComponent = children.front()->object().getComponent<Node>();
    // Without a Node on the first child there is no mode to copy, and the others keep their own.
    if (!nodeComponent) return;
    for (platform::Transform* child : children)
        if (Node* n = child->object().getComponent<Node>()) n->mode = nodeComponent->mode;
}

}  // namespace game
