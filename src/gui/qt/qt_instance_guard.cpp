#include "gui/qt/qt_instance_guard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace vt {

namespace {

constexpr char kRaiseMessage[] = "raise\n";
constexpr int kTimeoutMs = 1500;

std::string RuntimeFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath() + "/ventaro-" + QString::number(getuid());
  QDir().mkpath(folder);
  return folder.toStdString();
}

}  // namespace

QtInstanceGuard::QtInstanceGuard(const std::string& name, std::string folder) {
  if (folder.empty()) folder = RuntimeFolder();
  if (folder.back() != '/') folder += '/';
  lockPath_ = folder + name + ".lock";
  socketPath_ = folder + name + ".sock";
}

QtInstanceGuard::~QtInstanceGuard() {
  if (server_) server_->close();  // removes the socket file
  if (fd_ >= 0) close(fd_);       // and the lock goes with the descriptor
}

QtInstanceGuard::Lock QtInstanceGuard::TryLock() {
  if (fd_ >= 0) return Lock::Taken;
  // Not inherited by programs this one starts, so they never hold the lock.
  int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Lock::Failed;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;
    return Lock::Taken;
  }
  const int error = errno;
  close(fd);
  return error == EWOULDBLOCK ? Lock::Held : Lock::Failed;
}

bool QtInstanceGuard::AlreadyRunning() {
  if (TryLock() != Lock::Held) return false;
  // Ask the running copy to come to the front; it may still be starting, and then the
  // request simply goes unanswered.
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath_), QIODevice::WriteOnly);
  if (socket.waitForConnected(kTimeoutMs)) {
    socket.write(kRaiseMessage);
    socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kTimeoutMs);
  }
  return true;
}

bool QtInstanceGuard::Acquire() {
  if (TryLock() != Lock::Taken) return false;
  Listen();
  return true;
}

void QtInstanceGuard::Listen() {
  if (server_) return;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a copy that crashed: ours to replace, since we hold the lock.
  QLocalServer::removeServer(QString::fromStdString(socketPath_));
  if (!server_->listen(QString::fromStdString(socketPath_))) {
    qWarning("Ventaro: cannot listen on %s: %s", socketPath_.c_str(),
             qPrintable(server_->errorString()));
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, &QtInstanceGuard::OnConnection);
}

void QtInstanceGuard::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    auto read = [this, socket] {
      const QByteArray message = socket->readAll();
      if (message.contains("raise") && raise_) raise_();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->bytesAvailable() > 0) read();
  }
}

void QtInstanceGuard::OnRaiseRequest(std::function<void()> raise) { raise_ = std::move(raise); }

}  // namespace vt
