#pragma once
// One copy of the program per user.
//
// The lock is an flock() on "<name>.lock" in the user's runtime folder: the kernel drops it
// when the process ends, however it ends, so a crashed copy never blocks the next start.
// The copy holding the lock listens on the local socket "<name>.sock" beside it; a second
// copy sends "raise" there, and the first calls the raise function on its GUI thread, which
// brings its main window to the front whatever its title.
#include <QObject>

#include <functional>
#include <string>

#include "gui/platform.h"

class QLocalServer;

namespace vt {

class QtInstanceGuard : public QObject, public InstanceGuard {
  Q_OBJECT

 public:
  // folder "" is the user's runtime folder ($XDG_RUNTIME_DIR, or Qt's private fallback).
  explicit QtInstanceGuard(const std::string& name = "Ventaro_3", std::string folder = "");
  ~QtInstanceGuard() override;
  QtInstanceGuard(const QtInstanceGuard&) = delete;
  QtInstanceGuard& operator=(const QtInstanceGuard&) = delete;

  bool AlreadyRunning() override;
  bool Acquire() override;
  void OnRaiseRequest(std::function<void()> raise) override;

  const std::string& LockPath() const { return lockPath_; }
  const std::string& SocketPath() const { return socketPath_; }

 private:
  enum class Lock { Taken, Held, Failed };
  Lock TryLock();
  void Listen();
  void OnConnection();

  std::string lockPath_;
  std::string socketPath_;
  int fd_ = -1;
  QLocalServer* server_ = nullptr;
  std::function<void()> raise_;
};

}  // namespace vt
