// The end-to-end harness: processes, the X server, X tools, screenshots and the program under test.
#include "harness.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#ifndef KORVALE_BINARY
#error "KORVALE_BINARY must name the program under test"
#endif
#ifndef KORVALE_TURN_RECORDER
#error "KORVALE_TURN_RECORDER must name the viewer that records its turns"
#endif
#ifndef KORVALE_DATA_DIR
#error "KORVALE_DATA_DIR must name the repository's data folder"
#endif

namespace e2e {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// What a child does between fork and exec: its own process group, death with the test process.
void BecomeOwnedChild() {
  // The parent makes the same call after fork. Whichever runs first creates the group, so
  // KillGroup finds it without depending on how the two processes are scheduled.
  setpgid(0, 0);
  // A fork does not inherit this setting but an ordinary exec keeps it, so it has to be made here,
  // between the two.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// When the file cannot be opened, the target descriptor stays as it was inherited. The extra
// descriptor is closed after dup2 so that the program started next does not inherit it.
void RedirectTo(int targetFd, const char *path, int flags) {
  int fd = open(path, flags, 0644);
  if (fd >= 0) {
    dup2(fd, targetFd);
    close(fd);
  }
}

[[noreturn]] void Exec(const std::vector<std::string> &argv) {
  // The pointers refer to the strings in argv, which must stay alive and unchanged until execvp
  // replaces the process.
  std::vector<char *> args;
  for (const std::string &arg : argv)
    args.push_back(const_cast<char *>(arg.c_str()));
  // execvp finds the end of the arguments by this null pointer.
  args.push_back(nullptr);
  // A name without a slash, such as Xvfb, is looked up in PATH. execvp returns only on failure;
  // 127 is then the exit code, as a shell gives for a command it cannot find. _exit skips the exit
  // handlers and stdio buffers copied from the test process.
  execvp(args[0], args.data());
  _exit(127);
}

// Waits for a child to end; the exit code, 128 + signal, or nothing when it still runs at the end.
// The child's peak resident memory goes to *peakKilobytes when given.
std::optional<int> WaitForChild(pid_t pid, double seconds, long *peakKilobytes = nullptr) {
  // Polls with WNOHANG, because wait4 has no time limit of its own. The child is checked before
  // the clock, so a limit of 0 seconds still makes one check, which Program::Running uses.
  Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    int status = 0;
    struct rusage usage = {};
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    // Only the call that reaps the child fills this in; while the child still runs, the caller's
    // value is left alone.
    if (done == pid && peakKilobytes != nullptr)
      *peakKilobytes = usage.ru_maxrss;
    if (done == pid) {
      if (WIFEXITED(status))
        return WEXITSTATUS(status);
      // A child ended by SIGKILL, signal 9, gives 137.
      if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    } else if (done < 0 && errno != EINTR) {
      // Typically ECHILD: the pid is not a child, or was reaped before. Waiting longer could not
      // bring a status.
      return -1;
    }
    if (Clock::now() >= end)
      return std::nullopt;
    Sleep(0.01);
  }
}

void KillGroup(pid_t pid, int signal) {
  // A negative argument to kill means a group. The check matters because 0 would signal the test's
  // own group, and -1 would become process 1.
  if (pid > 0)
    kill(-pid, signal);
}

// A helper process beside the program (a compositor, a window manager): its standard input from
// /dev/null, its output to the file (or dropped), the display set, then argv. The child's own
// process group; -1 when it could not start.
pid_t StartHelper(const XServer &server, const std::vector<std::string> &argv, const std::string &log,
                  const std::function<void()> &environment = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    BecomeOwnedChild();
    const char *output = log.empty() ? "/dev/null" : log.c_str();
    RedirectTo(STDIN_FILENO, "/dev/null", O_RDONLY);
    // Standard output creates or empties the file. Standard error opens it a second time with its
    // own offset, so it appends instead of starting at offset 0, and does not truncate what is
    // already there.
    RedirectTo(STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC);
    RedirectTo(STDERR_FILENO, output, O_WRONLY | O_CREAT | O_APPEND);
    setenv("DISPLAY", server.Display().c_str(), 1);
    // Runs in the child after DISPLAY is set, so it can replace or remove variables without
    // touching the test process's environment.
    if (environment)
      environment();
    Exec(argv);
  }
  if (pid > 0)
    setpgid(pid, pid);
  return pid;
}

// Until the helper is ready or has ended (then pid becomes -1); false when neither within 30 s.
bool WaitForHelper(pid_t &pid, const std::function<bool()> &ready) {
  return WaitUntil(
      [&] {
        // This reaps an ended helper, after which its pid may be given to another process. Setting
        // the caller's pid to -1 keeps StopHelper from signalling that one.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
          pid = -1;
          // True here means only that waiting is over. Callers must look at pid before they take
          // the result as readiness.
          return true;
        }
        return ready();
      },
      30);
}

// Asks a helper's (or the X server's) process group to end, and makes it.
void StopHelper(pid_t pid) {
  // Covers helpers that never started or were already reaped by WaitForHelper.
  if (pid <= 0)
    return;
  KillGroup(pid, SIGTERM);
  // Only the group's leader is waited for. If it has not ended 3 seconds after SIGTERM, the whole
  // group gets SIGKILL, and the second wait reaps the leader.
  if (!WaitForChild(pid, 3)) {
    KillGroup(pid, SIGKILL);
    WaitForChild(pid, 3);
  }
}

std::string ReadFile(const std::string &path) {
  // A file that cannot be opened reads as an empty string. Reading the stream to its end, instead
  // of asking for the size first, also works for files under /proc, which report size 0.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::uint32_t BigEndian32(const std::string &bytes, std::size_t offset) {
  // The caller must have checked that four bytes exist at offset. The bytes 00 00 01 2C give 300;
  // the unsigned cast keeps bytes from 0x80 up from being sign-extended.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// Scales the bits of value selected by mask to 0..255.
int Channel(std::uint32_t value, std::uint32_t mask) {
  // Without this, the search below for the lowest set bit would find none.
  if (mask == 0)
    return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0)
    ++shift;
  // For the 16-bit green mask 0x07E0, shift is 5 and maximum is 63; a value of 0x0400 gives 32,
  // scaled to 32 * 255 / 63 = 129.
  std::uint32_t maximum = mask >> shift;
  return static_cast<int>(((value & mask) >> shift) * 255 / maximum);
}

// Errors of the harness's own X connection are answers, not reasons to exit.
int xErrors = 0;
// Xlib's default handler would end the process. Errors arrive asynchronously, so the count is
// complete only after an XSync.
int CountXError(::Display *, XErrorEvent *) {
  ++xErrors;
  return 0;
}

} // namespace

Rgb Image::At(int x, int y) const {
  // Rows are stored one after another, three bytes a pixel: in an image 800 wide, (2, 1) starts at
  // (800 + 2) * 3 = 2406. There is no range check here or in Set, so callers clip first.
  std::size_t at = (std::size_t(y) * width_ + x) * 3;
  return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

void Image::Set(int x, int y, Rgb colour) {
  std::size_t at = (std::size_t(y) * width_ + x) * 3;
  pixels_[at] = static_cast<std::uint8_t>(colour.r);
  pixels_[at + 1] = static_cast<std::uint8_t>(colour.g);
  pixels_[at + 2] = static_cast<std::uint8_t>(colour.b);
}

long Image::Area(const Rect &area) const {
  // Size of the part of the area inside the image: with x = -10 and width 30 in an image 100 wide,
  // 20 - 0 = 20 columns remain. An area wholly outside gives a negative or zero size and counts as
  // 0.
  int width = std::min(area.x + area.width, width_) - std::max(area.x, 0);
  int height = std::min(area.y + area.height, height_) - std::max(area.y, 0);
  return width > 0 && height > 0 ? long(width) * height : 0;
}

long Image::DistinctColours(const Rect &area) const {
  // Colours are compared exactly, so two shades one step apart count as two. The loops clip the
  // area to the image, and an area outside it gives 0.
  std::set<std::tuple<int, int, int>> colours;
  for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, height_); ++y)
    for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, width_); ++x) {
      Rgb pixel = At(x, y);
      colours.insert({pixel.r, pixel.g, pixel.b});
    }
  return static_cast<long>(colours.size());
}

Image Image::Crop(const Rect &area) const {
  // The result has the size of the area even where that reaches past the image, so crops of the
  // same area can be compared pixel by pixel. Pixels from outside keep what the constructor gave
  // them.
  Image part(area.width, area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      int sx = area.x + x, sy = area.y + y;
      if (sx >= 0 && sy >= 0 && sx < width_ && sy < height_)
        part.Set(x, y, At(sx, sy));
    }
  return part;
}

long Image::CountNear(const Rect &area, Rgb colour, int tolerance) const {
  long count = 0;
  for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, height_); ++y) {
    for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, width_); ++x) {
      Rgb pixel = At(x, y);
      // The tolerance applies to each channel separately and includes its limit: near 153 with
      // tolerance 1 means 152 to 154 in red, green and blue alike.
      if (std::abs(pixel.r - colour.r) <= tolerance && std::abs(pixel.g - colour.g) <= tolerance &&
          std::abs(pixel.b - colour.b) <= tolerance)
        ++count;
    }
  }
  return count;
}

bool Image::SavePpm(const std::string &path) const {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << width_ << ' ' << height_ << "\n255\n";
  // The pixels are already in the order a P6 file wants, red, green and blue by rows from the top,
  // so they are written unchanged.
  file.write(reinterpret_cast<const char *>(pixels_.data()), static_cast<std::streamsize>(pixels_.size()));
  return bool(file);
}

Image ParseXwd(const std::string &bytes) {
  // The header is 25 big-endian 32-bit fields, then the window name, then the colour map.
  constexpr std::size_t kHeaderFields = 25;
  // Checked before any field is read, as BigEndian32 does no checking. Each rejection in this
  // function returns an empty image.
  if (bytes.size() < kHeaderFields * 4)
    return {};
  auto field = [&bytes](int index) { return BigEndian32(bytes, std::size_t(index) * 4); };
  // The header size includes the window name, so it leads straight to the colour map whatever the
  // name's length.
  std::uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
  std::uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
  std::uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
  constexpr std::uint32_t kZPixmap = 2;
  constexpr std::size_t kColourEntrySize = 12;
  // The size limits also keep the casts of width and height to int in range.
  if (format != kZPixmap || (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 ||
      height == 0 || width > 65536 || height > 65536)
    return {};
  // Pixels follow the colour map: with a header of 104 bytes and 256 colours they start at 104 +
  // 256 * 12 = 3176.
  std::size_t start = headerSize + std::size_t(colours) * kColourEntrySize;
  if (bytes.size() < start + std::size_t(bytesPerLine) * height)
    return {};

  Image image(static_cast<int>(width), static_cast<int>(height));
  std::size_t pixelBytes = bitsPerPixel / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Rows are stepped by bytesPerLine because they may be padded: 5 pixels of 24 bits take 15
      // bytes, but a row padded to 32 bits takes 16.
      std::size_t at = start + std::size_t(y) * bytesPerLine + std::size_t(x) * pixelBytes;
      std::uint32_t value = 0;
      // With byte order 0 the bytes 11 22 33 00 make 0x00332211, from which a red mask of 0xFF0000
      // takes 0x33. With the other order they make 0x11223300.
      for (std::size_t i = 0; i < pixelBytes; ++i) {
        std::uint32_t byte = static_cast<unsigned char>(bytes[at + i]);
        // Byte order 0 is least significant byte first.
        value |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (pixelBytes - 1 - i));
      }
      image.Set(static_cast<int>(x), static_cast<int>(y),
                {Channel(value, redMask), Channel(value, greenMask), Channel(value, blueMask)});
    }
  }
  return image;
}

bool WaitUntil(const std::function<bool()> &condition, double seconds) {
  Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    // Tested before the clock, so it runs at least once, and once more after the last sleep. A
    // slow condition is not interrupted and can overrun the limit.
    if (condition())
      return true;
    if (Clock::now() >= end)
      return false;
    Sleep(0.05);
  }
}

XServer::XServer(const std::string &screen, const std::vector<std::string> &extraArguments) {
  // -noreset keeps the atoms interned below when the last client leaves.
  std::vector<std::string> argv = {"Xvfb", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  // Start puts its own option directly after the program name, so the caller's arguments stay
  // last.
  argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
  Start(argv, "");
}

XServer::XServer(const XServer &host, const std::string &size) {
  if (!host.Ok()) {
    error_ = "no host server";
    return;
  }
  // Xephyr is itself a client of the host and shows its screen as a window there, so the host has
  // to outlive this server.
  Start({"Xephyr", "-screen", size, "-nolisten", "tcp", "-noreset"}, host.Display());
}

void XServer::Start(std::vector<std::string> argv, const std::string &hostDisplay) {
  // The child gets the write end and reports its display number through it. Letting the server
  // choose the number keeps tests that run side by side from competing for one.
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  pid_t pid = fork();
  if (pid < 0) {
    error_ = "fork failed";
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    BecomeOwnedChild();
    close(fds[0]);
    RedirectTo(STDOUT_FILENO, "/dev/null", O_WRONLY);
    RedirectTo(STDERR_FILENO, "/dev/null", O_WRONLY);
    if (!hostDisplay.empty())
      setenv("DISPLAY", hostDisplay.c_str(), 1);
    // The pipe has no close-on-exec flag, so its descriptor keeps its number in the server: with
    // 5, the command begins "Xvfb -displayfd 5 -screen 0". Only the child's copy of argv changes.
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1])});
    Exec(argv);
  }
  setpgid(pid, pid);
  // Stored before the wait below, so the destructor also stops a server that started but never
  // reported a display.
  pid_ = pid;
  // With the parent's copy closed, a server that dies early makes read return 0 and ends the loop
  // at once instead of after 15 seconds.
  close(fds[1]);

  // The server writes the display number it chose, then a newline, once it accepts clients.
  std::string number;
  Clock::time_point end = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < end) {
    pollfd readable = {fds[0], POLLIN, 0};
    // The short poll brings the loop back to the deadline check even when the server writes
    // nothing.
    if (poll(&readable, 1, 100) <= 0)
      continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1)
      break;
    if (c == '\n')
      break;
    number += c;
  }
  close(fds[0]);
  // Reached when the server could not be executed, ended early or stayed silent until the
  // deadline.
  if (number.empty()) {
    error_ = argv[0] + " did not report a display";
    return;
  }
  display_ = ":" + number;

  ::Display *connection = XOpenDisplay(display_.c_str());
  if (connection == nullptr) {
    error_ = "cannot connect to " + display_;
    display_.clear();
    return;
  }
  // False creates the atom if it does not exist yet, so later clients that only look the name up
  // find it. XSync makes sure the server has handled this before the connection closes.
  XInternAtom(connection, "_MOTIF_WM_HINTS", False);
  XSync(connection, False);
  XCloseDisplay(connection);
}

XServer::~XServer() { StopHelper(pid_); }

namespace {

// Runs argv with its standard output read and standard error dropped, killed when it takes longer
// than the seconds given. prepare runs in the child first (the user, the environment); the child
// gives up when it returns false.
CommandResult RunCommand(const std::vector<std::string> &argv, double seconds,
                         const std::function<bool()> &prepare) {
  CommandResult result;
  int fds[2];
  // An empty argv or a failed pipe or fork gives back the result as it was constructed.
  if (argv.empty() || pipe(fds) != 0)
    return result;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    RedirectTo(STDERR_FILENO, "/dev/null", O_WRONLY);
    // 126 marks a failed preparation, apart from the 127 of a program that could not be executed.
    if (!prepare())
      _exit(126);
    // After any change of user, which clears the death signal.
    BecomeOwnedChild();
    Exec(argv);
  }
  setpgid(pid, pid);
  // The end of the output is seen only once no process holds the write end, so the parent must
  // give up its own copy.
  close(fds[1]);

  Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  bool open = true;
  // Output is drained while the command runs. A picture from xwd is larger than a pipe holds, and
  // the command would block on writing if it were only waited for.
  while (open && Clock::now() < end) {
    pollfd readable = {fds[0], POLLIN, 0};
    if (poll(&readable, 1, 50) <= 0)
      continue;
    char buffer[65536];
    ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got > 0)
      result.output.append(buffer, static_cast<std::size_t>(got));
    else
      open = false;
  }
  close(fds[0]);
  // The wait gets what the reading left over: of 10 seconds, 7.5 remain if the output ended after
  // 2.5. At 0 WaitForChild still checks once, so a command that has just ended is not reported as
  // timed out.
  double left = std::chrono::duration<double>(end - Clock::now()).count();
  std::optional<int> code = WaitForChild(pid, std::max(left, 0.0));
  if (!code) {
    result.timedOut = true;
    // The whole group goes, including processes the command started. The output read so far stays
    // in the result.
    KillGroup(pid, SIGKILL);
    WaitForChild(pid, 3);
    return result;
  }
  result.exitCode = *code;
  return result;
}

} // namespace

CommandResult XServer::Run(const std::vector<std::string> &argv, double seconds) const {
  // The variable is set in the forked child only, so several servers can be used from one test
  // process.
  return RunCommand(argv, seconds, [this] { return setenv("DISPLAY", display_.c_str(), 1) == 0; });
}

std::vector<WindowInfo> XServer::Windows() const {
  std::vector<WindowInfo> windows;
  CommandResult tree = Run({"xwininfo", "-root", "-tree"});
  if (tree.exitCode != 0)
    return windows;
  // "     0x200006 "Korvale": ("korvale" "korvale")  640x480+0+0  +0+0"; top-level windows have the
  // smallest indentation.
  static const std::regex line(
      R"re(^( +)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \(.*\)  (\d+)x(\d+)\+-?\d+\+-?\d+  \+(-?\d+)\+(-?\d+)$)re");
  std::istringstream lines(tree.output);
  std::string text;
  // The smallest indentation is known only after the last line, so windows are collected first and
  // filtered by it afterwards.
  std::size_t topIndent = std::string::npos;
  std::vector<std::pair<std::size_t, WindowInfo>> found;
  while (std::getline(lines, text)) {
    std::smatch match;
    // Skips the headings and blank lines of the listing.
    if (!std::regex_match(text, match, line))
      continue;
    WindowInfo window;
    // In the sample line the id is 0x200006, or 2097158. Groups 4 and 5 are the size and 6 and 7
    // the absolute position; the position relative to the parent is matched but not captured. A
    // window without a name gets an empty one.
    window.id = std::stoul(match[2].str(), nullptr, 16);
    window.name = match[3].str();
    window.geometry = {std::stoi(match[6].str()), std::stoi(match[7].str()), std::stoi(match[4].str()),
                       std::stoi(match[5].str())};
    std::size_t indent = match[1].length();
    topIndent = std::min(topIndent, indent);
    found.emplace_back(indent, window);
  }
  for (const auto &[indent, window] : found)
    if (indent == topIndent)
      windows.push_back(window);
  return windows;
}

std::optional<WindowInfo> XServer::Describe(unsigned long id) const {
  CommandResult info = Run({"xwininfo", "-id", std::to_string(id)});
  // A failure here usually means that the window no longer exists, which WaitForWindowGone counts
  // as gone.
  if (info.exitCode != 0)
    return std::nullopt;
  WindowInfo window;
  window.id = id;
  // Reads the number after a label, "Width: 640" giving 640; atoi skips the blanks between. A
  // label that is not found gives 0.
  auto number = [&info](const std::string &label) {
    std::size_t at = info.output.find(label);
    return at == std::string::npos ? 0 : std::atoi(info.output.c_str() + at + label.size());
  };
  window.geometry = {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
                     number("Height:")};
  window.viewable = info.output.find("Map State: IsViewable") != std::string::npos;
  std::size_t quote = info.output.find("Window id: ");
  if (quote != std::string::npos) {
    // The name runs from the first quote after the id to the last quote on that line, so quotes
    // inside a name are kept. A window without a name fails the test below and keeps an empty one.
    std::size_t open = info.output.find('"', quote);
    std::size_t close = info.output.rfind('"', info.output.find('\n', quote));
    if (open != std::string::npos && close != std::string::npos && close > open)
      window.name = info.output.substr(open + 1, close - open - 1);
  }
  return window;
}

std::optional<WindowInfo>
XServer::WaitForWindow(const std::string &name, double seconds,
                       const std::function<bool(const WindowInfo &)> &accept) const {
  std::optional<WindowInfo> result;
  WaitUntil(
      [&] {
        for (const WindowInfo &listed : Windows()) {
          if (listed.name != name)
            continue;
          // The listing does not say whether a window is mapped, so each match is described by
          // itself. It may disappear between the two commands, and is then passed over until the
          // next round.
          std::optional<WindowInfo> window = Describe(listed.id);
          if (window && window->viewable && (!accept || accept(*window))) {
            result = window;
            return true;
          }
        }
        return false;
      },
      seconds);
  return result;
}

bool XServer::WaitForWindowGone(const WindowInfo &window, double seconds) const {
  // The X server may give a new window the id of one just destroyed: SDL's next message box gets
  // the id of the one before when no locale is set. A window of that id under another name is
  // another window.
  return WaitUntil(
      [&] {
        std::optional<WindowInfo> now = Describe(window.id);
        return !now || !now->viewable || now->name != window.name;
      },
      seconds);
}

std::string XServer::OtherWindows() const {
  std::string names;
  for (const WindowInfo &window : Windows())
    if (!window.name.empty() && window.name != "Korvale")
      if (std::optional<WindowInfo> described = Describe(window.id); described && described->viewable)
        names += "\"" + window.name + "\" ";
  return names;
}

std::optional<bool> XServer::Decorated(unsigned long id) const {
  // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x1, 0x0, 0x0": flags, functions, decorations, ...
  CommandResult hints = Run({"xprop", "-id", std::to_string(id), "_MOTIF_WM_HINTS"});
  static const std::regex value(R"(= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+))");
  std::smatch match;
  // No value means that the property is missing or unreadable, which is different from false, a
  // window that asks for no decorations.
  if (hints.exitCode != 0 || !std::regex_search(hints.output, match, value))
    return std::nullopt;
  // The third number decides: 0x1 in the sample gives true, 0x0 gives false.
  return std::stoul(match[3].str(), nullptr, 16) != 0;
}

bool XServer::Key(const std::string &key) const { return Run({"xdotool", "key", key}).exitCode == 0; }

// The key stays down after xdotool has ended, so it needs a matching KeyUp.
bool XServer::KeyDown(const std::string &key) const { return Run({"xdotool", "keydown", key}).exitCode == 0; }

bool XServer::KeyUp(const std::string &key) const { return Run({"xdotool", "keyup", key}).exitCode == 0; }

bool XServer::PressKey(const std::string &key, double holdSeconds) const {
  bool down = KeyDown(key);
  Sleep(holdSeconds);
  // KeyUp stands first so that the release is sent even when the press failed; the other way
  // round, && would skip it and could leave the key held.
  return KeyUp(key) && down;
}

bool XServer::KeyToWindow(unsigned long id, const std::string &key) const {
  // The key is addressed to the window itself and does not depend on which window has the keyboard
  // focus.
  return Run({"xdotool", "key", "--window", std::to_string(id), key}).exitCode == 0;
}

bool XServer::AnswerBox(const WindowInfo &box, const std::string &key, double seconds) const {
  // The box needs its name as well as its id, because WaitForWindowGone compares both.
  return KeyToWindow(box.id, key) && WaitForWindowGone(box, seconds);
}

ClientWindow::ClientWindow(const XServer &server, const std::string &name, const Rect &where) {
  ::Display *connection = XOpenDisplay(server.Display().c_str());
  if (connection == nullptr)
    return;
  // Kept open for the object's lifetime, because the server destroys a client's windows when its
  // connection closes.
  connection_ = connection;
  const int screen = DefaultScreen(connection);
  window_ = XCreateSimpleWindow(connection, RootWindow(connection, screen), where.x, where.y,
                                static_cast<unsigned>(where.width), static_cast<unsigned>(where.height), 0,
                                BlackPixel(connection, screen), WhitePixel(connection, screen));
  XStoreName(connection, window_, name.c_str());
  // Selecting key events makes the server deliver them to this window instead of passing them on
  // to its ancestors.
  XSelectInput(connection, window_, KeyPressMask | KeyReleaseMask | FocusChangeMask);
  XMapRaised(connection, window_);
  // Sends the buffered requests and waits until the server has processed them, so the window
  // exists when the constructor returns.
  XSync(connection, False);
}

ClientWindow::~ClientWindow() {
  if (connection_ != nullptr)
    XCloseDisplay(static_cast<::Display *>(connection_));
}

bool XServer::MoveMouse(int x, int y) const {
  // A move by the difference, as a mouse makes it: a program in relative mouse mode sees only
  // motion, and an absolute jump of XTest's pointer brings it none.
  CommandResult where = Run({"xdotool", "getmouselocation", "--shell"});
  int fromX = 0, fromY = 0;
  // The output begins with lines such as X=400 and Y=300. From there a target of (410, 290)
  // becomes a move by (10, -10).
  if (where.exitCode != 0 || std::sscanf(where.output.c_str(), "X=%d\nY=%d", &fromX, &fromY) != 2)
    return false;
  return MoveMouseBy(x - fromX, y - fromY);
}

bool XServer::MoveMouseBy(int dx, int dy) const {
  // The "--" ends the options, so that a negative distance such as -10 is not taken for one.
  return Run({"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)}).exitCode == 0;
}

bool XServer::Click(int button) const {
  return Run({"xdotool", "click", std::to_string(button)}).exitCode == 0;
}

bool XServer::ClickAt(int x, int y, int button) const { return MoveMouse(x, y) && Click(button); }

bool XServer::SendCloseRequest(unsigned long id) const {
  ::Display *connection = XOpenDisplay(display_.c_str());
  if (connection == nullptr)
    return false;
  // The handler belongs to the whole process, not to this connection, so the previous one is put
  // back before returning.
  XErrorHandler previous = XSetErrorHandler(CountXError);
  xErrors = 0;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  // Format 32 means the data is passed as longs in data.l, even where a long has 64 bits.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(connection, id, False, NoEventMask, &event);
  // XSendEvent only queues the request. An error for a window that is gone arrives during this
  // round trip, so the count must be read after it.
  XSync(connection, False);
  bool ok = sent != 0 && xErrors == 0;
  XSetErrorHandler(previous);
  XCloseDisplay(connection);
  return ok;
}

Image XServer::Screenshot() const {
  // The root window covers the whole screen, so pixel positions match the absolute geometry from
  // Windows and Describe.
  CommandResult shot = Run({"xwd", "-root", "-silent"}, 20);
  return shot.exitCode == 0 ? ParseXwd(shot.output) : Image();
}

std::vector<Point> MessageBoxButtons(const Image &screen, const WindowInfo &box) {
  constexpr int kShortestButton = 30; // Pixels; letters of the message are narrower runs.
  const Rect &area = box.geometry;
  std::vector<Point> best;
  // The clipped area equals the full one only when the box lies wholly on the screen; the reads
  // below rely on that, as At does not check.
  if (screen.Area(area) != long(area.width) * area.height || area.width < 4 || area.height < 4)
    return best;
  // The pixel one step in from the top left corner stands for the background; whatever differs
  // from it at all counts as part of a run.
  Rgb background = screen.At(area.x + 1, area.y + 1);
  auto isBackground = [&](int x, int y) {
    Rgb pixel = screen.At(x, y);
    return pixel.r == background.r && pixel.g == background.g && pixel.b == background.b;
  };
  // Looks for the row crossed by the most wide runs, starting at the bottom. As only a longer row
  // replaces the best one, the lowest wins among equals.
  for (int y = area.y + area.height - 2; y > area.y; --y) {
    std::vector<Point> row;
    int runStart = -1;
    // Goes one step past the right edge, where inside is false without reading a pixel, so a run
    // that touches the edge is closed too.
    for (int x = area.x; x <= area.x + area.width; ++x) {
      bool inside = x < area.x + area.width && !isBackground(x, y);
      if (inside && runStart < 0)
        runStart = x;
      if (!inside && runStart >= 0) {
        // A run from 100 to 179 is closed at x = 180: its length is 80 and its centre (100 + 179)
        // / 2 = 139.
        if (x - runStart >= kShortestButton)
          row.push_back({(runStart + x - 1) / 2, y});
        runStart = -1;
      }
    }
    if (row.size() > best.size())
      best = row;
  }
  return best;
}

std::vector<pid_t> LiveProcessesOfGroup(pid_t group) {
  std::vector<pid_t> live;
  std::error_code error;
  for (const fs::directory_entry &entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only the entries of /proc whose names are all digits are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // Fields after the command's closing parenthesis: state, parent, process group.
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    // The command may itself contain spaces and parentheses, so the last one is searched for. A
    // process that ended meanwhile reads as empty and is skipped.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    long processGroup = 0;
    // After "(a b)" the text "S 1 1200" gives state S, parent 1 and group 1200. Zombies (Z) and
    // dead processes (X) no longer run and are left out.
    if (fields >> state >> parent >> processGroup && processGroup == group && state != 'Z' && state != 'X')
      live.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return live;
}

Program::Program(const XServer &server, const ProgramOptions &options) {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error)
    base = "/tmp";
  std::string pattern = (base / "korvale-e2e-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern then holds the name of a new directory that
  // this object shares with no other.
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "mkdtemp failed";
    return;
  }
  // Stored before the steps that can fail, so the destructor removes the directory after those
  // too.
  directory_ = pattern;
  fs::path data = fs::path(directory_) / "data";
  if (options.executable.empty())
    fs::create_directories(data, error);
  if (options.executable.empty() && fs::is_directory(KORVALE_DATA_DIR))
    fs::copy(KORVALE_DATA_DIR, data, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
             error);
  if (error) {
    error_ = "copying data/ failed: " + error.message();
    return;
  }
  // Settings come from the test alone: the copied init.txt always goes, and without initText the
  // program starts with none.
  fs::remove(data / "init.txt", error);
  for (const std::string &name : options.removedData)
    fs::remove(data / name, error);
  // An empty initText still writes an empty file, unlike one that is not set.
  if (options.initText && options.executable.empty()) {
    std::ofstream init(data / "init.txt", std::ios::binary);
    init << *options.initText;
  }
  if (options.prepareData)
    options.prepareData(data.string());

  std::string stdoutPath = directory_ + "/stdout.txt";
  std::string stderrPath = directory_ + "/stderr.txt";
  pid_t pid = fork();
  if (pid < 0) {
    error_ = "fork failed";
    return;
  }
  if (pid == 0) {
    BecomeOwnedChild();
    // The program's working directory is the scratch directory, which holds the data folder.
    if (chdir(directory_.c_str()) != 0)
      _exit(126);
    // No terminal: a message box that cannot be shown must not wait for an answer typed there.
    RedirectTo(STDIN_FILENO, "/dev/null", O_RDONLY);
    RedirectTo(STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    RedirectTo(STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Applied after the defaults, so a test can replace them: ClientEnvironment of a compositor
    // turns SDL_VIDEODRIVER from x11 into wayland. Removals come last and win over both.
    for (const auto &[name, value] : options.environment)
      setenv(name.c_str(), value.c_str(), 1);
    for (const std::string &name : options.unsetEnvironment)
      unsetenv(name.c_str());
    // Takes precedence over command and executable, since Exec does not return. Turned reads the
    // log named here.
    if (options.recordTurns) {
      setenv("KORVALE_TURN_LOG", (directory_ + "/turns.txt").c_str(), 1);
      Exec({KORVALE_TURN_RECORDER});
    }
    // In sanitizer builds the program's own leak check runs when it exits, and a report changes its
    // exit status, which the tests check: the backend keeps the GL driver and the other libraries
    // loaded until then, so that their exit-time allocations stay reachable or can be suppressed.
    if (!options.command.empty())
      Exec(options.command);
    else
      Exec({options.executable.empty() ? std::string(KORVALE_BINARY) : options.executable});
  }
  setpgid(pid, pid);
  pid_ = pid;
}

Program::~Program() {
  // The processes go first, so that nothing still writes into the directory while it is removed.
  Kill();
  if (!directory_.empty()) {
    std::error_code error;
    fs::remove_all(directory_, error);
  }
}

bool Program::Running() {
  if (pid_ <= 0 || exitCode_)
    return false;
  // A child can be reaped only once, so the code is kept: once it is set, Running, WaitForExit and
  // Kill no longer wait for the pid.
  exitCode_ = WaitForChild(pid_, 0, &peakKilobytes_);
  return !exitCode_;
}

std::optional<int> Program::WaitForExit(double seconds) {
  if (pid_ > 0 && !exitCode_)
    exitCode_ = WaitForChild(pid_, seconds, &peakKilobytes_);
  // Gives the stored code if the program ended earlier, and nothing if it still runs after the
  // given time.
  return exitCode_;
}

void Program::Kill() {
  // The group is signalled at most once, because its number may belong to others after its
  // processes are gone.
  if (pid_ <= 0 || groupKilled_)
    return;
  groupKilled_ = true;
  // The group holds the program and a message box's child process; a process blocked in a box
  // ignores SIGTERM. Killing the group after the program ended still ends a box it left behind.
  KillGroup(pid_, SIGKILL);
  if (!exitCode_)
    exitCode_ = WaitForChild(pid_, 5, &peakKilobytes_);
}

std::string Program::Stdout() const { return ReadFile(directory_ + "/stdout.txt"); }

// Signals the program alone, not its group, and only while it has not been reaped. True means the
// signal was sent, not that the program has ended.
bool Program::Terminate() { return pid_ > 0 && !exitCode_ && kill(pid_, SIGTERM) == 0; }

Compositor::Compositor(const XServer &server, int width, int height) {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error)
    base = "/tmp";
  std::string pattern = (base / "korvale-wayland-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) { // Made 0700, as a runtime directory must be.
    error_ = "mkdtemp failed";
    return;
  }
  runtimeDirectory_ = pattern;
  socket_ = "korvale-e2e";
  const std::string log = runtimeDirectory_ + "/compositor.log";
  pid_ = StartHelper(server,
                     {"weston", "--backend=x11-backend.so", "--shell=kiosk-shell.so", "--socket=" + socket_,
                      "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                      "--use-pixman", "--idle-time=0"},
                     log, [this] {
                       setenv("XDG_RUNTIME_DIR", runtimeDirectory_.c_str(), 1);
                       // An inherited value would name the socket of some other compositor.
                       unsetenv("WAYLAND_DISPLAY");
                     });
  if (pid_ < 0) {
    error_ = "fork failed";
    return;
  }
  // Ready once its socket exists and its output window is on the X server.
  const fs::path socket = fs::path(runtimeDirectory_) / socket_;
  const bool ready = WaitForHelper(pid_, [&] {
    // The file test is cheap and comes first; listing the windows starts a process on each round.
    if (!fs::exists(socket))
      return false;
    for (const WindowInfo &window : server.Windows())
      if (window.name.rfind("Weston Compositor", 0) == 0)
        return true;
    return false;
  });
  Report("weston", ready);
}

WaylandCompositor::~WaylandCompositor() {
  // The compositor is stopped before its directory is removed, as its socket and log are in there.
  StopHelper(pid_);
  if (!runtimeDirectory_.empty()) {
    std::error_code error;
    fs::remove_all(runtimeDirectory_, error);
  }
}

WindowManager::WindowManager(const XServer &server) {
  pid_ = StartHelper(server, {"openbox", "--sm-disable"}, "");
  if (pid_ < 0) {
    error_ = "fork failed";
    return;
  }
  const bool ready = WaitForHelper(pid_, [&] {
    // A window manager that follows the EWMH sets this property on the root window; until then
    // xprop prints no window id.
    return server.Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") !=
           std::string::npos;
  });
  // Tested before ready, because WaitForHelper also returns true for a helper that has ended.
  if (pid_ <= 0)
    error_ = "openbox ended at once";
  else if (!ready)
    error_ = "openbox did not come up";
}

WindowManager::~WindowManager() { StopHelper(pid_); }

void WaylandCompositor::Report(const std::string &name, bool ready) {
  // The log is copied into the message, so it outlives the runtime directory.
  if (pid_ <= 0)
    error_ = name + " ended at once: " + Log();
  else if (!ready)
    error_ = name + " did not come up: " + Log();
}

std::vector<std::pair<std::string, std::string>> WaylandCompositor::ClientEnvironment() const {
  return {
      {"XDG_RUNTIME_DIR", runtimeDirectory_}, {"WAYLAND_DISPLAY", socket_}, {"SDL_VIDEODRIVER", "wayland"}};
}

std::string WaylandCompositor::Log() const { return ReadFile(runtimeDirectory_ + "/compositor.log"); }

namespace {

// Runs argv as the user, with the environment given; for useradd and swaymsg.
CommandResult RunAs(uid_t uid, gid_t gid, const std::vector<std::string> &argv,
                    const std::vector<std::pair<std::string, std::string>> &environment) {
  return RunCommand(argv, 10, [&] {
    // The user id changes last, since giving it up also gives up the right to change groups. A
    // process already running as the user skips all three calls, which it may not be allowed to
    // make.
    if (getuid() != uid && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
      return false;
    for (const auto &[name, value] : environment)
      setenv(name.c_str(), value.c_str(), 1);
    return true;
  });
}

constexpr const char *kSwayUser = "korvale-e2e";

} // namespace

Sway::Sway() {
  uid_ = getuid();
  gid_ = getgid();
  if (uid_ == 0) {
    if (getpwnam(kSwayUser) == nullptr) {
      CommandResult made = RunAs(
          0, 0,
          {"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kSwayUser},
          {});
      // Looked up again because a test running at the same time may have made the user first, in
      // which case useradd fails although the user exists.
      if (made.exitCode != 0 && getpwnam(kSwayUser) == nullptr) {
        unavailable_ = std::string("sway refuses root, and the user ") + kSwayUser + " could not be made";
        error_ = unavailable_;
        return;
      }
    }
    const passwd *user = getpwnam(kSwayUser);
    // Copied at once, as getpwnam returns storage that a later call may overwrite.
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
  }
  std::string pattern = (fs::temp_directory_path() / "korvale-sway-XXXXXX").string();
  // mkdtemp gives access to the owner only, so the directory must belong to the user sway will run
  // as.
  if (mkdtemp(pattern.data()) == nullptr || chown(pattern.c_str(), uid_, gid_) != 0) {
    error_ = "no runtime directory";
    return;
  }
  runtimeDirectory_ = pattern;
  const std::string config = runtimeDirectory_ + "/config";
  {
    // The stream is closed at the end of this block, so the whole text is in the file before sway
    // starts.
    std::ofstream file(config);
    file << "output HEADLESS-1 resolution 1024x768\ndefault_border none\n";
  }
  const std::string log = runtimeDirectory_ + "/compositor.log";
  pid_t pid = fork();
  if (pid < 0) {
    error_ = "fork failed";
    return;
  }
  if (pid == 0) {
    // The log is opened before the change of user; descriptors already open keep working after it.
    RedirectTo(STDIN_FILENO, "/dev/null", O_RDONLY);
    RedirectTo(STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    RedirectTo(STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND);
    if (getuid() != uid_ && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0))
      _exit(126);
    // After the change of user, which clears the death signal.
    BecomeOwnedChild();
    // Nothing inherited, such as DISPLAY, may influence how sway starts. PATH is set again because
    // Exec searches it for the program.
    clearenv();
    setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
    setenv("XDG_RUNTIME_DIR", runtimeDirectory_.c_str(), 1);
    // Runs without a screen, without input devices and with rendering in software, so no graphics
    // hardware is needed.
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    setenv("WLR_RENDERER", "pixman", 1);
    Exec({"sway", "-c", config});
  }
  setpgid(pid, pid);
  pid_ = pid;
  // Ready once its Wayland socket and its IPC socket exist.
  bool ready = WaitUntil(
      [&] {
        // Reaps a sway that ended early and clears the pid, as WaitForHelper does, so that it is
        // not signalled later.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          return true;
        }
        std::error_code ignored;
        for (const fs::directory_entry &entry : fs::directory_iterator(runtimeDirectory_, ignored)) {
          const std::string name = entry.path().filename().string();
          // Sway chooses both names itself, so they are recognised by prefix. Only sockets count,
          // which leaves out the lock file beside the Wayland socket. socket_ holds the bare name,
          // ipcSocket_ the full path.
          if (entry.is_socket() && name.rfind("wayland-", 0) == 0)
            socket_ = name;
          else if (entry.is_socket() && name.rfind("sway-ipc.", 0) == 0)
            ipcSocket_ = entry.path().string();
        }
        return !socket_.empty() && !ipcSocket_.empty();
      },
      30);
  Report("sway", ready);
}

std::string Sway::Message(const std::vector<std::string> &arguments) const {
  std::vector<std::string> argv = {"swaymsg"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Runs as the same user as sway. Only the output is returned, not whether swaymsg succeeded.
  return RunAs(uid_, gid_, argv, {{"SWAYSOCK", ipcSocket_}}).output;
}

VirtualPointer::VirtualPointer(const Sway &sway, const std::string &client) {
  int toChild[2];
  int fromChild[2];
  if (pipe(toChild) != 0)
    return;
  if (pipe(fromChild) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    BecomeOwnedChild();
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    // The originals are closed after dup2. If the child kept the write end of its own input, it
    // would never see that input end.
    close(toChild[0]);
    close(toChild[1]);
    close(fromChild[0]);
    close(fromChild[1]);
    for (const auto &[name, value] : sway.ClientEnvironment())
      setenv(name.c_str(), value.c_str(), 1);
    Exec({client});
  }
  close(toChild[0]);
  close(fromChild[1]);
  // Stored before the check for a failed fork, so the destructor closes both in that case too.
  in_ = toChild[1];
  out_ = fromChild[0];
  if (pid < 0)
    return;
  setpgid(pid, pid);
  pid_ = pid;
  // Sends nothing and waits for the "ok" that the client prints by itself when it is ready.
  ok_ = Command("");
}

VirtualPointer::~VirtualPointer() {
  // Closing its input tells the client to finish; it has 3 seconds to do so before its group is
  // killed.
  if (in_ >= 0)
    close(in_);
  if (out_ >= 0)
    close(out_);
  if (pid_ > 0 && !WaitForChild(pid_, 3)) {
    KillGroup(pid_, SIGKILL);
    WaitForChild(pid_, 3);
  }
}

bool VirtualPointer::Command(const std::string &line) {
  if (pid_ <= 0)
    return false;
  // The line must carry its own newline, as Move and Place add it. A partial write counts as
  // failure.
  if (!line.empty() && write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    return false;
  // Its answer, "ok" and a newline, once the compositor has taken the command.
  std::string answer;
  Clock::time_point end = Clock::now() + std::chrono::seconds(10);
  while (answer.find('\n') == std::string::npos && Clock::now() < end) {
    pollfd readable = {out_, POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0)
      continue;
    char c = 0;
    // One byte at a time, so nothing beyond the newline is taken from the pipe. End of file means
    // the client has ended.
    if (read(out_, &c, 1) != 1)
      return false;
    answer += c;
  }
  return answer == "ok\n";
}

bool VirtualPointer::Move(int dx, int dy, int count) {
  // Move(5, -3, 2) sends "move 5 -3 2".
  return Command("move " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(count) +
                 "\n");
}

bool VirtualPointer::Place(int x, int y, int width, int height) {
  return Command("place " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                 std::to_string(height) + "\n");
}

std::string Program::Stderr() const { return ReadFile(directory_ + "/stderr.txt"); }

std::string Program::SettlesAtTurn(long dx, long dy, double seconds) {
  auto describe = [](const Turn &turn) {
    return "(" + std::to_string(turn.dx) + ", " + std::to_string(turn.dy) + ") in " +
           std::to_string(turn.passes) + " passes";
  };
  auto reached = [&] {
    const Turn turn = Turned();
    return turn.dx == dx && turn.dy == dy;
  };
  const std::string expected = "(" + std::to_string(dx) + ", " + std::to_string(dy) + ")";
  // An empty result means success, otherwise the text says what went wrong. The first step waits
  // until the sums of all recorded turns match exactly.
  if (!WaitUntil(reached, seconds))
    return "expected " + expected + ", turned " + describe(Turned());
  const long passes = Turned().passes;
  // The total must then hold while the program goes on: reached at pass 40, it is looked at again
  // only from pass 46, and after a short pause for late input.
  if (!WaitUntil([&] { return Turned().passes > passes + 5; }, seconds))
    return "no more passes after " + describe(Turned());
  Sleep(0.3);
  if (!reached())
    return "reached " + expected + ", then went on to " + describe(Turned());
  return {};
}

Turn Program::Turned() const {
  Turn turn;
  // The whole log is read again on each call, and a missing one gives a turn of zero.
  std::istringstream lines(ReadFile(directory_ + "/turns.txt"));
  long dx = 0, dy = 0;
  // Each pair of numbers is one pass: the lines "3 0" and "2 -1" give dx 5, dy -1 and 2 passes.
  while (lines >> dx >> dy) {
    turn.dx += dx;
    turn.dy += dy;
    ++turn.passes;
  }
  return turn;
}

double DifferingFraction(const Image &a, const Image &b, const Rect &area) {
  long differing = 0;
  // Unlike the counting methods of Image, this does not clip: the area must lie inside both images
  // and must not be empty, as its size is the divisor.
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      const Rgb p = a.At(x, y), q = b.At(x, y);
      // A pixel differs when one channel is more than 8 apart, so a difference of 8 still counts
      // as equal. 4800 such pixels in 800 by 600 give 0.01.
      differing += std::abs(p.r - q.r) > 8 || std::abs(p.g - q.g) > 8 || std::abs(p.b - q.b) > 8;
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(area.width) * area.height);
}

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

} // namespace e2e
