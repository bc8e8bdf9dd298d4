// End-to-end harness: a private X server, the real korvale binary in a scratch directory, and the X
// tools that stand for a person's hands and eyes. Everything it starts runs in its own process
// group, dies with the test process (PR_SET_PDEATHSIG) and is killed with SIGKILL when its owner
// goes out of scope. Every wait has a timeout.
//
// API
//   XServer server("1024x768x24");   Xvfb on a free display (-displayfd); Ok(), Error(), Display().
//   XServer nested(host, "1024x768") Xephyr on the host server, whose pointer follows the host's.
//   XServer server(screen, {"-fp", "built-ins"})
//                                    the same with more Xvfb arguments; that one gives a server
//                                    without the core fonts SDL's message boxes need.
//                                    No window manager runs: windows have no frames, and the server
//                                    interns _MOTIF_WM_HINTS at start, as a window manager would, so
//                                    that SDL records each window's decorations for Decorated().
//   server.Run(argv, seconds)        runs an X client on the display; CommandResult with exit code and
//                                    standard output (standard error is dropped).
//   server.Windows()                 every top-level window, from `xwininfo -root -tree`.
//   server.Describe(id)              one window's geometry and map state, from `xwininfo -id`.
//   server.WaitForWindow(name, seconds[, accept])
//                                    the first viewable top-level window titled exactly name (and
//                                    accepted by the predicate); SDL message boxes are found this way
//                                    too, by their caption.
//   server.WaitForWindowGone(window, seconds)
//                                    until no viewable window has its id and name (ids are reused).
//   server.Decorated(id)             the _MOTIF_WM_HINTS decorations flag: true for a framed window.
//   server.OtherWindows()            titles of viewable windows other than the program's.
//   server.KeyDown(k), KeyUp(k), PressKey(k, holdSeconds), Key(k)
//                                    xdotool keys (X keysym names: "Escape", "F1", "Return") to the
//                                    focused window, as a keyboard gives them. PressKey holds the key
//                                    long enough for the program to see it in a frame.
//   server.KeyToWindow(id, k)        xdotool key --window: a key sent to one window.
//   server.AnswerBox(box, k, seconds)
//                                    how a message box is answered: k sent to it, then until it is gone.
//   server.MoveMouse(x, y), Click(button), ClickAt(x, y)
//                                    MoveMouse moves by the difference from where the pointer is
//                                    (a relative XTest move), as a mouse does.
//   server.MoveMouseBy(dx, dy)       one relative move, as a mouse gives it.
//   server.SendCloseRequest(id)      the WM_DELETE_WINDOW client message of a window manager's close
//                                    button.
//   server.Screenshot()              the root window read back (`xwd -root -silent`), as an Image:
//                                    At(x, y), CountNear(rect, colour, tolerance), Area(rect),
//                                    SavePpm(path) to look at a failure.
//   ClientWindow other(server, name, rect)
//                                    a window of another X client, mapped until the object goes.
//   MessageBoxButtons(image, box)    centres of an SDL message box's buttons, left to right.
//   Program program(server, options) korvale in a fresh directory holding a copy of the repository's
//                                    data/ (less options.removedData) and options.initText as
//                                    data/init.txt (none when unset), with SDL_VIDEODRIVER=x11 and
//                                    standard input from /dev/null; options.prepareData may change
//                                    that copy first, and options.command starts another program
//                                    there instead. Or options.executable (an installed korvale) in a
//                                    fresh directory without data/. options.environment adds
//                                    variables. Running(), WaitForExit(seconds) -> exit code (128 +
//                                    signal when killed), Kill(), Stdout(), Stderr(); once it has
//                                    ended, PeakResidentKilobytes() (its own peak resident memory).
//                                    options.recordTurns runs the viewer with the camera's cursor
//                                    recorded (turn_recorder.cpp); Turned() sums the pixels of cursor
//                                    offset its passes turned by, each 0.005 radian (as tangent).
//   Sway sway; VirtualPointer pointer(sway, client)
//                                    sway headless as an ordinary user, a virtual pointer on its
//                                    seat; sway.ClientEnvironment() as for Weston.
//   Compositor weston(server)        Weston nested on the server; weston.ClientEnvironment() and
//                                    options.unsetEnvironment = {"DISPLAY"} start the program on it
//                                    with SDL's Wayland driver. Terminate() sends the program SIGTERM.
//   WindowManager openbox(server)    openbox on the server, as on a desktop: frames, focus by click and
//                                    by Alt+Tab, minimising; windows started after it are managed.
//   WaitUntil(condition, seconds)    polls condition every 50 ms until it holds or time runs out.
//
// A new test file is added with korvale_add_e2e_test(name file.cpp) in tests/e2e/CMakeLists.txt,
// which labels its tests e2e and serialises them with the others.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Rgb {
  int r;
  int g;
  int b;
};

// The clear and fog colour 0.6 on a 24-bit screen.
constexpr Rgb kSkyGrey = {153, 153, 153};

struct Point {
  int x;
  int y;
};

struct Rect {
  int x;
  int y;
  int width;
  int height;
};

// Top-down pixels, 8 bits per channel.
class Image {
public:
  Image() = default;
  Image(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height * 3) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  Rgb At(int x, int y) const;
  void Set(int x, int y, Rgb colour);
  // Pixels of the rectangle (clipped to the image) within tolerance of colour in every channel.
  long CountNear(const Rect &area, Rgb colour, int tolerance) const;
  long Area(const Rect &area) const;
  // The number of different colours in the rectangle (clipped to the image).
  long DistinctColours(const Rect &area) const;
  // The rectangle as an image of its own; pixels outside this image come out black.
  Image Crop(const Rect &area) const;
  // Writes a binary PPM, for looking at a failure.
  bool SavePpm(const std::string &path) const;

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// Parses the output of `xwd` (ZPixmap, 16, 24 or 32 bits per pixel); an empty image on failure.
Image ParseXwd(const std::string &bytes);

// The fraction of the rectangle's pixels in which the two pictures differ by more than 8 in some
// channel: how much of a view a turn or a move changed.
double DifferingFraction(const Image &a, const Image &b, const Rect &area);

// Waits as a person would between two steps.
void Pause(double seconds);

struct CommandResult {
  int exitCode = -1; // -1 when it could not start or timed out.
  bool timedOut = false;
  std::string output;
};

struct WindowInfo {
  unsigned long id = 0;
  std::string name;
  Rect geometry = {0, 0, 0, 0}; // Absolute position and size of the window (its client area).
  bool viewable = false;
};

// Sleeps in 50 ms steps until condition() holds; false when it still fails after the timeout.
bool WaitUntil(const std::function<bool()> &condition, double seconds);

class XServer {
public:
  explicit XServer(const std::string &screen = "1024x768x24",
                   const std::vector<std::string> &extraArguments = {});
  // Xephyr nested on the host, one screen of the size ("1024x768") in a window at the host's
  // origin: its pointer follows the host pointer absolutely while that is over the window, as a
  // virtual machine's tablet pointer follows the host's.
  XServer(const XServer &host, const std::string &size);
  ~XServer();
  XServer(const XServer &) = delete;
  XServer &operator=(const XServer &) = delete;

  bool Ok() const { return pid_ > 0 && !display_.empty(); }
  const std::string &Error() const { return error_; }
  const std::string &Display() const { return display_; }

  CommandResult Run(const std::vector<std::string> &argv, double seconds = 10) const;

  std::vector<WindowInfo> Windows() const;
  std::optional<WindowInfo> Describe(unsigned long id) const;
  std::optional<WindowInfo> WaitForWindow(const std::string &name, double seconds,
                                          const std::function<bool(const WindowInfo &)> &accept = {}) const;
  bool WaitForWindowGone(const WindowInfo &window, double seconds) const;
  std::optional<bool> Decorated(unsigned long id) const;
  // Titles of the viewable named windows other than the program's ("Korvale"), each quoted and
  // followed by a space: message boxes that should not be there; empty when there are none.
  std::string OtherWindows() const;

  bool Key(const std::string &key) const;
  bool KeyDown(const std::string &key) const;
  bool KeyUp(const std::string &key) const;
  bool PressKey(const std::string &key, double holdSeconds = 0.15) const;
  bool KeyToWindow(unsigned long id, const std::string &key) const;
  bool AnswerBox(const WindowInfo &box, const std::string &key, double seconds) const;
  bool MoveMouse(int x, int y) const;
  bool MoveMouseBy(int dx, int dy) const;
  bool Click(int button = 1) const;
  bool ClickAt(int x, int y, int button = 1) const;
  bool SendCloseRequest(unsigned long id) const;

  Image Screenshot() const;

private:
  void Start(std::vector<std::string> argv, const std::string &hostDisplay);

  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// A plain window of another X client on the server, as another program on the same desktop; it
// takes keys and focus. Gone with the object.
class ClientWindow {
public:
  ClientWindow(const XServer &server, const std::string &name, const Rect &where);
  ~ClientWindow();
  ClientWindow(const ClientWindow &) = delete;
  ClientWindow &operator=(const ClientWindow &) = delete;
  bool Ok() const { return connection_ != nullptr && window_ != 0; }
  unsigned long Id() const { return window_; }

private:
  void *connection_ = nullptr; // The client's own Display.
  unsigned long window_ = 0;
};

// Button centres of an SDL message box on screen, left to right: the row of the box with the most
// long runs of non-background pixels, looked for from the bottom up.
std::vector<Point> MessageBoxButtons(const Image &screen, const WindowInfo &box);

// Processes of the process group that are still alive (zombies not counted), by pid.
std::vector<pid_t> LiveProcessesOfGroup(pid_t group);

// What both compositors below are: a process group with a private runtime directory (removed with
// the object) holding the socket their clients connect to.
class WaylandCompositor {
public:
  WaylandCompositor(const WaylandCompositor &) = delete;
  WaylandCompositor &operator=(const WaylandCompositor &) = delete;
  bool Ok() const { return pid_ > 0 && error_.empty(); }
  const std::string &Error() const { return error_; }
  // The variables a Wayland client needs (SDL_VIDEODRIVER=wayland among them); DISPLAY is unset.
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;
  std::string Log() const; // The compositor's output.

protected:
  WaylandCompositor() = default;
  ~WaylandCompositor();
  // After the wait for it to come up: what went wrong when it ended at once or did not come up.
  void Report(const std::string &name, bool ready);

  pid_t pid_ = -1;
  std::string runtimeDirectory_;
  std::string socket_;
  std::string error_;
};

// Weston nested on the X server (its x11 backend, one output window of the given size at the
// server's origin, the kiosk shell, which gives every client window the whole output), with a
// private runtime directory. xdotool sent to the X server reaches Weston's clients through its seat;
// screenshots of the X server show the output. Gone with the object.
class Compositor : public WaylandCompositor {
public:
  explicit Compositor(const XServer &server, int width = 1024, int height = 768);
};

// sway's headless backend with no input devices of its own, one 1024 x 768 output, a private
// runtime directory. sway refuses to run as root: a test run as root starts it as the system user
// korvale-e2e (made on first use, without a home), and Unavailable() says why when it cannot.
// Clients connect as the test's user (root passes the directory's permissions). Message() runs
// swaymsg as sway's user. Gone with the object.
class Sway : public WaylandCompositor {
public:
  Sway();
  // Why sway cannot run here at all (no ordinary user to run it as); empty when it can.
  const std::string &Unavailable() const { return unavailable_; }
  std::string Message(const std::vector<std::string> &arguments) const;

private:
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string ipcSocket_;
  std::string unavailable_;
};

// A pointer device on sway's seat: the program at `client` (tests/e2e/virtual_pointer.cpp), told
// what to do on its standard input. Each call returns once the compositor has taken the motion.
class VirtualPointer {
public:
  VirtualPointer(const Sway &sway, const std::string &client);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer &) = delete;
  VirtualPointer &operator=(const VirtualPointer &) = delete;
  bool Ok() const { return ok_; }
  bool Move(int dx, int dy, int count = 1);
  bool Place(int x, int y, int width, int height);

private:
  bool Command(const std::string &line);
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool ok_ = false;
};

// openbox on the X server, with its default configuration, until the object goes. Ready once it has
// named itself on the root window (_NET_SUPPORTING_WM_CHECK).
class WindowManager {
public:
  explicit WindowManager(const XServer &server);
  ~WindowManager();
  WindowManager(const WindowManager &) = delete;
  WindowManager &operator=(const WindowManager &) = delete;
  bool Ok() const { return pid_ > 0 && error_.empty(); }
  const std::string &Error() const { return error_; }

private:
  pid_t pid_ = -1;
  std::string error_;
};

struct ProgramOptions {
  std::optional<std::string> initText;       // Contents of data/init.txt; no file when unset.
  std::vector<std::string> removedData = {}; // Files of data/ taken out of the copy, such as "trava.bmp".
  // The program and its arguments; empty: korvale itself. The Windows tests start korvale.exe
  // through tools/wine-run here.
  std::vector<std::string> command = {};
  // Started instead of the build's korvale when set, in a scratch directory without data/.
  std::string executable = {};
  std::vector<std::pair<std::string, std::string>> environment = {}; // Set for the program.
  std::vector<std::string> unsetEnvironment = {};                    // Removed for the program.
  // Changes the copy of data/ before the program starts (its path is given), e.g. to damage a file.
  std::function<void(const std::string &data)> prepareData = nullptr;
  bool recordTurns = false; // The viewer with its turns recorded, for Program::Turned().
};

// What the passes of a recorded viewer turned by: the cursor's offsets from the hold point summed,
// in pixels, and how many passes read the cursor.
struct Turn {
  long dx = 0;
  long dy = 0;
  long passes = 0;
};

class Program {
public:
  Program(const XServer &server, const ProgramOptions &options);
  ~Program();
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  const std::string &Error() const { return error_; }
  const std::string &Directory() const { return directory_; }
  bool Running();
  std::optional<int> WaitForExit(double seconds);
  void Kill();
  // SIGTERM to the program, as a session ending would send it.
  bool Terminate();
  std::string Stdout() const;
  std::string Stderr() const;
  Turn Turned() const;
  // Waits until the recorded turns sum to (dx, dy) and stay there while more passes run: nothing
  // lost, nothing counted twice, no snap back. Empty when they do, else what was seen.
  std::string SettlesAtTurn(long dx, long dy, double seconds = 15);
  // The program's peak resident set, once it has ended and been waited for; 0 before.
  long PeakResidentKilobytes() const { return peakKilobytes_; }

private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  long peakKilobytes_ = 0;
  bool groupKilled_ = false;
  std::string directory_;
  std::string error_;
};

} // namespace e2e
