/*
 * Keeps the post function and an open flag in a block shared with every sender, so a sender
 * outliving the Handoff finds the flag cleared under the mutex and posts nothing.
 */
#include "core/handoff.h"

namespace vt {

Handoff::Handoff(Post post) : shared_(std::make_shared<Shared>()) {
  shared_->post = std::move(post);
}

Handoff::~Handoff() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->open = false;
  shared_->post = nullptr;
}

Handoff::Sender Handoff::sender() const {
  return [shared = shared_](std::function<void()> task) {
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!shared->open || !shared->post) return;
    shared->post([shared, task = std::move(task)] {
      {
        std::lock_guard<std::mutex> check(shared->mutex);
        // Checked again on the GUI thread, so a task queued before destruction is dropped.
        if (!shared->open) return;
      }
      task();
    });
  };
}

}  // namespace vt
