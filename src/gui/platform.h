#pragma once
// Desktop services that are not forms: the help window, the single-instance lock and the
// desktop's notifications.
#include <functional>
#include <string>

namespace vt {

// The help window: a top-level window without an owner.
class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  virtual void ShowTopic(const std::string& helpFile, int context) = 0;
  virtual void ShowContents(const std::string& helpFile) = 0;
  virtual void ShowIndex(const std::string& helpFile) = 0;
};

// One copy of the program per user. A second copy asks the first to raise its main window.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // true when another copy holds the lock; that copy has then been asked to come to the front.
  virtual bool AlreadyRunning() = 0;
  // Takes the lock for the rest of the run; false when it cannot be taken.
  virtual bool Acquire() = 0;
  // Called (on the GUI thread) when a second copy asks this one to come to the front.
  virtual void OnRaiseRequest(std::function<void()> raise) = 0;
};

// What a notification shows.
struct Notice {
  std::string summary;
  std::string body;
  std::string actionLabel;  // the caption of the click (default) action
};

// Desktop notifications. Show replaces the notification this object showed before; clicking
// the notification calls activated on the GUI thread. When no notification service runs,
// nothing is shown and nothing else happens.
class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  virtual void Show(const Notice& notice, std::function<void()> activated) = 0;
};

}  // namespace vt
