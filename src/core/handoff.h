#pragma once
// Hands results from helper threads to the GUI thread, and stops doing so once its owner is
// gone: a helper thread that ends after the window (or the whole program) has closed finds its
// result dropped instead of calling into freed objects.
#include <functional>
#include <memory>
#include <mutex>

namespace vt {

class Handoff {
 public:
  // Runs a task on the GUI thread; callable from any thread (Toolkit::Post).
  using Post = std::function<void(std::function<void()>)>;
  // What a helper thread is given: hands a task to the GUI thread while the Handoff lives.
  using Sender = std::function<void(std::function<void()>)>;

  explicit Handoff(Post post);
  ~Handoff();  // from here on nothing more is handed over, nor run if already queued
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;

  Sender sender() const;

 private:
  struct Shared {
    std::mutex mutex;
    Post post;
    bool open = true;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace vt
