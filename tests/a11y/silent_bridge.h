// A bridge that hears nothing: for tests that ask the tree what they need, as a screen
// reader does.
#pragma once

#include <string>
#include <vector>

#include "accessibility.h"

namespace a11ytest {

class SilentBridge : public platform::a11y::Bridge {
  public:
    using NodeId = platform::a11y::NodeId;
    void childAdded(NodeId, int, NodeId) override {}
    void childRemoved(NodeId, int, NodeId) override {}
    void stateChanged(NodeId, platform::a11y::State, bool) override {}
    void nameChanged(NodeId) override {}
    void textInserted(NodeId, int, const std::string&) override {}
    void textRemoved(NodeId, int, const std::string&) override {}
    void caretMoved(NodeId, int) override {}
    void selectionChanged(NodeId) override {}
    void windowActivated(NodeId, bool) override {}
    void descriptionChanged(NodeId) override {}
    bool keyEvent(const platform::Event&) override { return false; }
    void nodeGone(NodeId) override {}
    void prepare(std::vector<pollfd>&, int&) override {}
    bool dispatch(pollfd*, size_t) override { return false; }
};

}  // namespace a11ytest
