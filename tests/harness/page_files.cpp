#include "harness/page_files.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "harness/shell.h"
#include "platform/printer/printer_service.h"

namespace harness {
namespace {

// The user and group that own nothing.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
constexpr auto MOUNT_BOUND = std::chrono::seconds(10);
constexpr auto EXIT_BOUND = std::chrono::seconds(10);

std::string seconds(std::chrono::seconds s) {
  return std::to_string(s.count()) + " s";
}

// The program started with its standard streams on /dev/null, and killed
// once the calling thread ends: a harness that is killed leaves it running
// nowhere. -1 when it cannot be started.
pid_t spawn_quietly(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return -1;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    for (int fd : {0, 1, 2}) ::dup2(null, fd);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(null);
  return pid;
}

// The number of the FUSE connection mounted at `mount_point`, -1 for none.
int fuse_connection(const std::filesystem::path& mount_point) {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    if (point == mount_point.string() && line.find(" - fuse.") != std::string::npos) {
      return std::atoi(device.substr(device.find(':') + 1).c_str());
    }
  }
  return -1;
}

// A descriptor readable once the process has ended; -1 where there is none.
int process_descriptor(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int milliseconds_left(std::chrono::steady_clock::time_point end) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// Whether the child ended within the bound, reaped then.
bool ended_within(pid_t child, std::chrono::seconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  const int fd = process_descriptor(child);
  for (pollfd ended{fd, POLLIN, 0}; fd >= 0 && ::poll(&ended, 1, milliseconds_left(end)) < 0;) {
    if (errno != EINTR) break;
  }
  if (fd >= 0) ::close(fd);
  return ::waitpid(child, nullptr, WNOHANG) == child;
}

// The connection of the mount that `daemon` makes at `mount_point`, waited
// for while the mount table changes; -1 when the daemon ends first or the
// bound passes.
int mounted_within(const std::filesystem::path& mount_point, pid_t daemon,
                   std::chrono::seconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  const int table = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  const int ended = process_descriptor(daemon);
  int connection = -1;
  while ((connection = fuse_connection(mount_point)) < 0 && table >= 0 && ended >= 0) {
    pollfd changes[] = {{table, POLLPRI, 0}, {ended, POLLIN, 0}};
    const int n = ::poll(changes, 2, milliseconds_left(end));
    if (n == 0 || (n < 0 && errno != EINTR) || (changes[1].revents & POLLIN) != 0) break;
  }
  for (int fd : {table, ended}) {
    if (fd >= 0) ::close(fd);
  }
  return connection;
}

// Why no FUSE filesystem can be mounted here; empty when one can.
std::string without_fuse() {
  if (::geteuid() != 0) return "it needs the superuser";
  for (const char* program : {"fusefat", "mkfs.fat"}) {
    if (!harness::installed(program)) return std::string(program) + " is not installed";
  }
  // A container may have no /dev/fuse, or not let it be opened.
  const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) return "/dev/fuse cannot be opened: " + std::generic_category().message(errno);
  ::close(fuse);
  return {};
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  std::string name = (std::filesystem::temp_directory_path() / "tov-pages-XXXXXX").string();
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  std::error_code error;
  // Removal needs write and search permission on the directory, which may have been taken away
  // meanwhile. The error code keeps a failure from throwing out of the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
  std::filesystem::remove_all(path_, error);
}

FatDirectory::FatDirectory(std::chrono::seconds bound) : not_mounted_(without_fuse()) {
  if (not_mounted_.empty() && scratch_.path().empty()) not_mounted_ = "no scratch directory";
  if (!not_mounted_.empty()) return;
  const std::filesystem::path image = scratch_.path() / "fat.img";
  const std::filesystem::path mount_point = scratch_.path() / "fat";
  std::filesystem::create_directory(mount_point);
  if (std::system(("mkfs.fat -C " + quoted(image.string()) + " 4096 >/dev/null 2>&1").c_str()) !=
      0) {
    not_mounted_ = "mkfs.fat made no image";
    return;
  }
  // In the foreground, as a child of this process: it can be waited for.
  // hard_remove: a file removed or renamed onto while open is gone at once,
  // its descriptor failing from then on. Otherwise FUSE keeps it under a
  // hidden name, and fusefat never ends a write that makes such a file grow.
  daemon_ = spawn_quietly(
      {"fusefat", "-f", "-o", "rw+,hard_remove", image.string(), mount_point.string()});
  if (daemon_ < 0) {
    not_mounted_ = "fusefat cannot be started";
    return;
  }
  connection_ = mounted_within(mount_point, daemon_, MOUNT_BOUND);
  if (connection_ < 0) {
    end_daemon();
    int status = 0;
    ::waitpid(daemon_, &status, 0);
    daemon_ = -1;
    // Where mounts are not allowed (a container without the capability)
    // fusefat gives up at once.
    not_mounted_ = WIFEXITED(status) ? "fusefat ended without mounting, status " +
                                           std::to_string(WEXITSTATUS(status))
                                     : "fusefat mounted nothing within " + seconds(MOUNT_BOUND);
    return;
  }
  mounted_ = mount_point;
  watchdog_ = std::thread([this, bound] {
    std::unique_lock lock(mutex_);
    if (ending_.wait_for(lock, bound, [this] { return ended_; })) return;
    hung_ = "fusefat was still busy after " + seconds(bound) +
            ": its connection was aborted and it was killed";
    end_daemon();
  });
}

FatDirectory::~FatDirectory() {
  if (daemon_ < 0) return;
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  ending_.notify_all();
  watchdog_.join();
  // Detached at once, never waiting for fusefat; it ends when it sees it.
  ::umount2(mounted_.c_str(), MNT_DETACH);
  if (!ended_within(daemon_, EXIT_BOUND)) {
    end_daemon();
    ::waitpid(daemon_, nullptr, 0);
  }
}

std::string FatDirectory::hung() const {
  const std::lock_guard lock(mutex_);
  return hung_;
}

// The abort fails every request waiting at once, where the connections'
// control files are mounted; the end of fusefat aborts the connection too.
void FatDirectory::end_daemon() {
  if (connection_ >= 0) {
    std::ofstream("/sys/fs/fuse/connections/" + std::to_string(connection_) + "/abort") << "1";
  }
  ::kill(daemon_, SIGKILL);
}

WithoutOverride::WithoutOverride() {
  if (::geteuid() != 0) return;
  // The group goes first, because after seteuid the process no longer has the privilege to change
  // it. The destructor takes the reverse order for the same reason.
  if (::setegid(NOGROUP) != 0) return;
  dropped_ = ::seteuid(NOBODY) == 0;
  if (!dropped_ && ::setegid(0) != 0) std::abort();
}

WithoutOverride::~WithoutOverride() {
  if (dropped_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
}

std::vector<std::filesystem::path> page_files(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> pages;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with(platform::PAGE_PREFIX)) {
      pages.push_back(it->path());
    }
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

platform::RgbImage read_png(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  platform::RgbImage image;
  if (png_image_begin_read_from_file(&png, path.c_str()) != 0) {
    png.format = PNG_FORMAT_RGB;
    image = platform::RgbImage::blank(static_cast<int>(png.width), static_cast<int>(png.height));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
      image = platform::RgbImage{};
    }
  }
  png_image_free(&png);
  return image;
}

}  // namespace harness
