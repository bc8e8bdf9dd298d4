// The SDL2 backend in process, on SDL's offscreen driver (a real llvmpipe context, no display): the
// class and window bookkeeping, the messages sent before calls return, the queue and WM_QUIT, the
// defaults of DefWindowProcA, the pixel format and context rules, the display-mode answers, the
// cursor counter, the clocks and the message box that cannot be shown. The offscreen driver cannot
// move the cursor; the end-to-end tests cover what needs a display.
#include "platform/sdl/sdl_swap_interval.h"
#include "platform/winapi.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Each swap interval asked of SDL, with the context current at the time; seen through the backend's
// swap-interval seam (InstallSwapIntervalSetter) and then passed on to SDL.
struct SwapIntervalRequest {
  int interval;
  // Read inside the setter, so it shows whether a context was already current when the interval
  // was asked for; SDL applies an interval to the current context only.
  SDL_GLContext current;
};
// Grows for as long as RecordSwapInterval is installed; the test that installs it empties the list
// first.
static std::vector<SwapIntervalRequest> swapIntervalRequests;

// A plain function without state of its own, hence the list at file level. It returns SDL's own
// result, so the backend sees the same success or failure as without the recorder.
static int RecordSwapInterval(int interval) {
  swapIntervalRequests.push_back({interval, SDL_GL_GetCurrentContext()});
  return SDL_GL_SetSwapInterval(interval);
}

namespace {

struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Shared by every test: SetUp empties it, and a test clears it again before a step whose messages
// it wants to see alone.
std::vector<Received> received;
// What Record answers to WM_CREATE; -1 makes the creation fail. SetUp puts it back to 0.
LRESULT createAnswer = 0;

// The window procedure of every class built by ClassRecord. It does not pass anything on to
// DefWindowProcA, so a WM_CLOSE that arrives here is noted and the window lives on.
LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back({window, message, wParam, lParam});
  return message == WM_CREATE ? createAnswer : 0;
}

// Only the message numbers, in order of arrival, so that one comparison checks order, count and
// absence of extras; the parameters are then read from received by index.
std::vector<UINT> ReceivedMessages() {
  std::vector<UINT> messages;
  for (const Received &message : received)
    messages.push_back(message.message);
  return messages;
}

// A value to compare, not an address to read: it only has to differ from nullptr, which the class
// test uses as another instance.
HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x1000});
const char kClass[] = "OpenGL";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The record keeps the name pointer as given, so the string must live at least until the
// registration call returns.
WNDCLASSEXA ClassRecord(const char *name, HINSTANCE instance) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = Record;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = name;
  return windowClass;
}

// The window starts hidden, as the style has no WS_VISIBLE. The size asked for is the client size
// here: 320 x 200 comes back unchanged in WM_SIZE and GetClientRect. The result can be null, so a
// caller asserts before using it.
HWND MakeWindow(int width, int height) {
  return CreateWindowExA(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, kClass, "Korvale", kWindowStyle, 0, 0, width,
                         height, nullptr, nullptr, kInstance, nullptr);
}

// A request the backend accepts; the tests for refusals copy it and spoil one field.
PIXELFORMATDESCRIPTOR ProgramPixelFormat() {
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 16;
  format.cDepthBits = 16;
  format.iLayerType = PFD_MAIN_PLANE;
  return format;
}

// Each test starts with kClass registered and no window. A test that stores its window in the
// member leaves the destruction to TearDown; one that destroys it itself sets the member back to
// null.
class SdlBackendTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Chosen explicitly, the offscreen driver is accepted; no test here may reach a real display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }

  void SetUp() override {
    received.clear();
    createAnswer = 0;
    WNDCLASSEXA windowClass = ClassRecord(kClass, kInstance);
    // This also proves that the previous test gave the class back, since a second registration
    // under the same name and instance returns 0.
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
  }

  void TearDown() override {
    MSG message;
    // The queue outlives a test, so a leftover input message or quit would otherwise be taken by
    // the next one.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (window != nullptr)
      DestroyWindow(window);
    // After DestroyWindow, because a class with a live window cannot be unregistered, and the next
    // SetUp would then fail.
    UnregisterClassA(kClass, kInstance);
  }

  HWND window = nullptr;
};

TEST_F(SdlBackendTest, ClassesAreKeptByNameAndInstanceAndHeldByTheirWindows) {
  WNDCLASSEXA sameName = ClassRecord("opengl", kInstance);
  EXPECT_EQ(RegisterClassExA(&sameName), 0) << "names compare without case";
  WNDCLASSEXA wrongSize = ClassRecord("Other", kInstance);
  // The name is still free and the rest of the record is good, so the size alone can be the reason
  // for the refusal.
  wrongSize.cbSize = 40;
  EXPECT_EQ(RegisterClassExA(&wrongSize), 0);
  EXPECT_EQ(RegisterClassExA(nullptr), 0);
  EXPECT_FALSE(UnregisterClassA("Unknown", kInstance));
  EXPECT_FALSE(UnregisterClassA(kClass, nullptr)) << "another instance's class";
  EXPECT_EQ(
      CreateWindowExA(0, "Unknown", "x", kWindowStyle, 0, 0, 64, 64, nullptr, nullptr, kInstance, nullptr),
      nullptr);

  window = MakeWindow(64, 48);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(UnregisterClassA(kClass, kInstance)) << "a live window holds its class";
  EXPECT_TRUE(DestroyWindow(window));
  // The first call ended the handle, so a second one finds no window and reports failure.
  EXPECT_FALSE(DestroyWindow(window));
  window = nullptr;
  EXPECT_TRUE(UnregisterClassA(kClass, kInstance));
  EXPECT_FALSE(UnregisterClassA(kClass, kInstance));

  // Every rebuild registers the class again: that must never run out.
  WNDCLASSEXA again = ClassRecord(kClass, kInstance);
  // A class atom has 16 bits, and on Win32 the atoms of strings run from 0xC000 to 0xFFFF, which
  // is 16384 values. 20000 rounds go past that, so numbers that were never given back would run
  // out.
  for (int rebuild = 0; rebuild < 20000; ++rebuild) {
    ASSERT_NE(RegisterClassExA(&again), 0) << "registration " << rebuild;
    ASSERT_TRUE(UnregisterClassA(kClass, kInstance));
  }
  // Leaves the class registered, as TearDown expects to find it.
  ASSERT_NE(RegisterClassExA(&again), 0);
}

TEST_F(SdlBackendTest, WindowSizesOutsideOneTo16384PixelsAreRefused) {
  // Each pair has one good side and one bad one: zero, negative, or 16385, a single pixel over the
  // limit.
  const int sizes[][2] = {{0, 48}, {64, 0}, {-64, 48}, {64, -1}, {16385, 48}, {64, 16385}};
  for (const auto &size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
    EXPECT_EQ(MakeWindow(size[0], size[1]), nullptr);
  }
  // The refusal comes before the window procedure is called, so there is not even a WM_CREATE.
  EXPECT_TRUE(received.empty());
}

TEST_F(SdlBackendTest, CreationShowingAndDestructionSendTheirMessagesBeforeReturning) {
  window = MakeWindow(320, 200);
  ASSERT_NE(window, nullptr);
  // An ASSERT, because the lines below index into received.
  ASSERT_EQ(ReceivedMessages(), (std::vector<UINT>{WM_CREATE, WM_SIZE}));
  EXPECT_EQ(received[1].wParam, SIZE_RESTORED);
  // WM_SIZE packs the width in the low word and the height in the high word: 200 * 65536 + 320 =
  // 13107520.
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(received[1].lParam)), 320);
  EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(received[1].lParam)), 200);
  // Filled with ones, so that the zeros read below must have been written by the call.
  RECT client = {1, 1, 1, 1};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);

  received.clear();
  // ShowWindow returns whether the window was visible before, not whether it succeeded.
  EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "was hidden";
  ASSERT_EQ(ReceivedMessages(), (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(LOWORD(received[1].wParam), WA_ACTIVE);
  EXPECT_EQ(HIWORD(received[1].wParam), 0) << "not minimised";
  received.clear();
  SetForegroundWindow(window);
  // SetFocus returns the previous holder of the focus, which is this same window.
  EXPECT_EQ(SetFocus(window), window);
  EXPECT_TRUE(received.empty()) << "already active";

  received.clear();
  // The member is cleared before the call, so that a failed assertion below does not make TearDown
  // destroy the window a second time.
  HWND destroyed = window;
  window = nullptr;
  ASSERT_TRUE(DestroyWindow(destroyed));
  // The reverse of showing: the focus goes first, then the activation, and WM_DESTROY comes last.
  ASSERT_EQ(ReceivedMessages(), (std::vector<UINT>{WM_KILLFOCUS, WM_ACTIVATE, WM_DESTROY}));
  EXPECT_EQ(LOWORD(received[1].wParam), WA_INACTIVE);
  EXPECT_EQ(GetDC(destroyed), nullptr);
  EXPECT_FALSE(GetClientRect(destroyed, &client));
}

TEST_F(SdlBackendTest, CreateAnsweredWithMinusOneFailsTheCreation) {
  createAnswer = -1;
  EXPECT_EQ(MakeWindow(64, 48), nullptr);
  // No WM_SIZE: the -1 ends the creation right after WM_CREATE, and the half-made window still
  // hears WM_DESTROY.
  EXPECT_EQ(ReceivedMessages(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
  EXPECT_TRUE(UnregisterClassA(kClass, kInstance)) << "the failed window holds nothing";
  WNDCLASSEXA windowClass = ClassRecord(kClass, kInstance);
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
}

TEST_F(SdlBackendTest, QuitComesOnceWhenNothingElseIsQueued) {
  window = MakeWindow(64, 48);
  ASSERT_NE(window, nullptr);
  // Posted first but expected last: the quit waits until no other message is left.
  PostQuitMessage(3);
  // A terminate request reaches every window as a posted WM_CLOSE, which goes before the quit.
  struct sigaction current = {};
  // With a null new action sigaction only reads the handler. Under the default action the raise
  // below would kill the whole test process.
  sigaction(SIGTERM, nullptr, &current);
  ASSERT_NE(current.sa_handler, SIG_DFL) << "SDL's signal handler is needed to survive the raise";
  std::raise(SIGTERM);

  MSG message = {};
  // PM_NOREMOVE leaves the message queued, so the next peek must return the same one.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_CLOSE);
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_CLOSE);
  EXPECT_EQ(message.hwnd, window);
  received.clear();
  // Record only notes the WM_CLOSE, so the window survives for the rest of the test.
  EXPECT_EQ(DispatchMessageA(&message), 0);
  EXPECT_EQ(ReceivedMessages(), (std::vector<UINT>{WM_CLOSE}));

  // WM_QUIT lies outside this key range, so the peek reports nothing and the pending quit is kept
  // for the next unfiltered one.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_KEYDOWN, WM_SYSKEYUP, PM_REMOVE)) << "filtered out";
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  // The exit code given to PostQuitMessage travels in wParam; the message belongs to no window.
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_EQ(message.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
}

// The SDL ids of the live SDL windows.
std::vector<Uint32> SdlWindowIds() {
  std::vector<Uint32> ids;
  // The scan starts at 1 because SDL uses 0 for no window, and ends at 999, far above the few
  // windows this run creates.
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_GetWindowFromID(id) != nullptr)
      ids.push_back(id);
  return ids;
}

// Puts an event straight into SDL's queue, where the next PeekMessageA finds it. A type that is
// not a key event is filled in as a mouse button.
void PushInput(Uint32 type, Uint32 windowId) {
  SDL_Event event = {};
  event.type = type;
  if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
    event.key.windowID = windowId;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_K;
  } else {
    event.button.windowID = windowId;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  }
  // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
  // value on error.
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// On F1 the old window goes and SDL releases every key it believes down, naming the old window;
// those releases must not reach the new window, while input of the new window and of no window
// (given to the active one) does.
TEST_F(SdlBackendTest, InputOfAWindowThatIsGoneIsDropped) {
  HWND old = MakeWindow(64, 48);
  ASSERT_NE(old, nullptr);
  const std::vector<Uint32> oldIds = SdlWindowIds();
  ASSERT_EQ(oldIds.size(), 1u);
  // Destroyed before the new window is made, so a single SDL window lives at a time and each list
  // of ids has one entry.
  ASSERT_TRUE(DestroyWindow(old));
  window = MakeWindow(64, 48);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  const std::vector<Uint32> newIds = SdlWindowIds();
  ASSERT_EQ(newIds.size(), 1u);
  // With equal ids the late releases could not be told from input of the new window.
  ASSERT_NE(newIds[0], oldIds[0]);
  MSG message = {};
  // Empties the queue of whatever showing the window left there, so taken holds nothing but the
  // four events pushed below.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }

  PushInput(SDL_KEYUP, oldIds[0]);
  PushInput(SDL_MOUSEBUTTONUP, oldIds[0]);
  PushInput(SDL_KEYUP, newIds[0]);
  // Id 0 names no window, so this press goes to the active one, which is why the window was shown
  // first.
  PushInput(SDL_MOUSEBUTTONDOWN, 0);
  std::vector<std::pair<HWND, UINT>> taken;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    taken.emplace_back(message.hwnd, message.message);
  // Four events go in and two come out, in the order they were pushed; both releases with the old
  // id are gone.
  EXPECT_EQ(taken, (std::vector<std::pair<HWND, UINT>>{{window, WM_KEYUP}, {window, WM_LBUTTONDOWN}}));
}

TEST_F(SdlBackendTest, DefaultProcedureClosesOnAltF4AndDestroysOnClose) {
  window = MakeWindow(64, 48);
  ASSERT_NE(window, nullptr);
  // Bit 29 of a key message's lParam is set while Alt is down; the 1 in the low bits is the repeat
  // count.
  constexpr LPARAM kAltDown = LPARAM{1} << 29;
  struct Case {
    UINT message;
    WPARAM key;
    LPARAM flags;
    bool closes;
  };
  // Only the first case closes. The others miss a condition: the Alt bit, the F4 key, the press
  // rather than the release, or the system form of the message.
  const Case cases[] = {
      {WM_SYSKEYDOWN, VK_F4, 1 | kAltDown, true},
      {WM_SYSKEYDOWN, VK_F4, 1, false},
      {WM_SYSKEYDOWN, VK_F10, 1, false},
      {WM_SYSKEYUP, VK_F4, 1 | kAltDown, false},
      {WM_KEYDOWN, VK_F4, 1, false},
  };
  for (const Case &key : cases) {
    SCOPED_TRACE(std::to_string(key.message) + " " + std::to_string(key.key));
    received.clear();
    // The default procedure sends WM_CLOSE back to the window procedure, where Record stops it, so
    // one window serves all five cases.
    EXPECT_EQ(DefWindowProcA(window, key.message, key.key, key.flags), 0);
    EXPECT_EQ(ReceivedMessages(), key.closes ? std::vector<UINT>{WM_CLOSE} : std::vector<UINT>{});
  }

  received.clear();
  // Passed to the default procedure directly, WM_CLOSE destroys the window before the call
  // returns.
  EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(ReceivedMessages(), (std::vector<UINT>{WM_DESTROY}));
  EXPECT_EQ(GetDC(window), nullptr) << "destroyed";
  window = nullptr;
}

// The main loop presents frames back to back; a context that waited for the display at each swap
// would pace them. Making a context current asks for swap interval 0, for that context.
TEST_F(SdlBackendTest, MakingAContextCurrentAsksForNoSwapInterval) {
  window = MakeWindow(64, 48);
  ASSERT_NE(window, nullptr);
  HDC deviceContext = GetDC(window);
  PIXELFORMATDESCRIPTOR format = ProgramPixelFormat();
  // The format has to be set before wglCreateContext, which refuses a device context without one.
  ASSERT_TRUE(SetPixelFormat(deviceContext, ChoosePixelFormat(deviceContext, &format), &format));
  HGLRC renderContext = wglCreateContext(deviceContext);
  ASSERT_NE(renderContext, nullptr);
  swapIntervalRequests.clear();
  // Installed around wglMakeCurrent alone, so that requests made at any other time are not
  // counted.
  InstallSwapIntervalSetter(RecordSwapInterval);
  // Kept in a variable rather than asserted here: a failed ASSERT would return at once and leave
  // the recorder installed for later tests.
  const bool current = wglMakeCurrent(deviceContext, renderContext);
  InstallSwapIntervalSetter(nullptr);
  ASSERT_TRUE(current);
  ASSERT_EQ(swapIntervalRequests.size(), 1u);
  EXPECT_EQ(swapIntervalRequests[0].interval, 0);
  // A context was current at the moment of the request, so the interval was asked for after the
  // switch and not before it.
  EXPECT_NE(swapIntervalRequests[0].current, nullptr);
  EXPECT_EQ(swapIntervalRequests[0].current, SDL_GL_GetCurrentContext());
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_TRUE(wglDeleteContext(renderContext));
}

TEST_F(SdlBackendTest, PixelFormatOnceThenAContextThatDrawsAndSwaps) {
  window = MakeWindow(64, 48);
  ASSERT_NE(window, nullptr);
  HDC deviceContext = GetDC(window);
  ASSERT_NE(deviceContext, nullptr);
  EXPECT_EQ(GetDC(window), deviceContext) << "one device context per window";
  // The device context does not belong to the null window, so nothing is released and the answer
  // is 0.
  EXPECT_EQ(ReleaseDC(nullptr, deviceContext), 0);

  PIXELFORMATDESCRIPTOR format = ProgramPixelFormat();
  PIXELFORMATDESCRIPTOR colourIndex = format;
  colourIndex.iPixelType = PFD_TYPE_COLORINDEX;
  EXPECT_EQ(ChoosePixelFormat(deviceContext, &colourIndex), 0);
  EXPECT_EQ(ChoosePixelFormat(nullptr, &format), 0);
  EXPECT_EQ(wglCreateContext(deviceContext), nullptr) << "no pixel format yet";
  int index = ChoosePixelFormat(deviceContext, &format);
  ASSERT_NE(index, 0);
  // An index other than the one chosen is refused and does not use up the single setting, as the
  // next call shows.
  EXPECT_FALSE(SetPixelFormat(deviceContext, index + 1, &format));
  ASSERT_TRUE(SetPixelFormat(deviceContext, index, &format));
  EXPECT_FALSE(SetPixelFormat(deviceContext, index, &format)) << "a window's format is set once";

  HGLRC renderContext = wglCreateContext(deviceContext);
  ASSERT_NE(renderContext, nullptr);
  EXPECT_FALSE(SwapBuffers(deviceContext)) << "not current until wglMakeCurrent";
  ASSERT_TRUE(wglMakeCurrent(deviceContext, renderContext));
  glClearColor(0.6f, 0.6f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFinish();
  unsigned char pixel[4] = {};
  // Read before SwapBuffers, as the contents of the back buffer are undefined after a swap.
  glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  // 0.6 * 255 = 153 in an 8-bit channel.
  EXPECT_EQ(pixel[0], 153);
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  // The 16 bits asked for are a minimum; the driver may give a deeper buffer.
  EXPECT_GE(depthBits, 16);
  EXPECT_TRUE(SwapBuffers(deviceContext));

  // Releases the context before it is deleted; from here on SwapBuffers has no current context to
  // work with and fails.
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_FALSE(SwapBuffers(deviceContext));
  EXPECT_TRUE(wglDeleteContext(renderContext));
  EXPECT_FALSE(wglDeleteContext(renderContext));
  EXPECT_FALSE(wglMakeCurrent(deviceContext, renderContext)) << "deleted";
  EXPECT_EQ(ReleaseDC(window, deviceContext), 1);
}

TEST_F(SdlBackendTest, DisplayModeRequestsGetTheFittingAnswer) {
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  // dmFields says which members of the record count: width, height and colour depth.
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmPelsWidth = 640;
  mode.dmPelsHeight = 480;
  mode.dmBitsPerPel = 16;
  // The offscreen driver lists no real mode, so no size is offered.
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
  // The size is as unavailable as above, yet the answer names the flags, so the unknown bit is
  // judged before the mode.
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN | 0x100), DISP_CHANGE_BADFLAGS);
  // A null mode asks for the desktop's own mode back, which succeeds even when no change was made
  // before.
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(SdlBackendTest, CursorShowsWhileItsCounterIsNotNegative) {
  // The counter starts at 0 and the new value is returned: two hides give -1 and -2, two shows
  // bring it back to 0. It belongs to the process, so the calls must balance for the tests that
  // follow.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_FALSE(GetCursorPos(nullptr));
}

// Minimised, the window procedure hears what Win32 sends (the size kind, then the deactivation
// with the minimised flag and the focus loss), and the cursor is left alone: the point put reads
// back whatever the pointer does, so nothing turns; restored, the window is active again.
TEST_F(SdlBackendTest, MinimisedTheWindowIsToldAsOnWin32AndTheCursorIsNotHeld) {
  window = MakeWindow(320, 200);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  ASSERT_EQ(ShowCursor(FALSE), -1);

  received.clear();
  ShowWindow(window, SW_MINIMIZE);
  // The size message comes first, then the focus loss and the deactivation, so received[2] is the
  // WM_ACTIVATE checked below.
  ASSERT_EQ(ReceivedMessages(), (std::vector<UINT>{WM_SIZE, WM_KILLFOCUS, WM_ACTIVATE}));
  EXPECT_EQ(received[0].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(LOWORD(received[2].wParam), WA_INACTIVE);
  EXPECT_NE(HIWORD(received[2].wParam), 0) << "minimised flag";
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // Two different points, so that the second read cannot pass on a value left from the first.
  for (POINT put : {POINT{300, 200}, POINT{7, 9}}) {
    EXPECT_TRUE(SetCursorPos(put.x, put.y));
    POINT read = {-1, -1};
    ASSERT_TRUE(GetCursorPos(&read));
    EXPECT_EQ(read.x, put.x);
    EXPECT_EQ(read.y, put.y);
  }

  received.clear();
  ShowWindow(window, SW_RESTORE);
  ASSERT_EQ(ReceivedMessages(), (std::vector<UINT>{WM_SIZE, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(received[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(LOWORD(received[1].wParam), WA_ACTIVE);
  EXPECT_EQ(HIWORD(received[1].wParam), 0);
  EXPECT_EQ(GetActiveWindow(), window);
  // Undoes the hide at the top of the test and brings the counter back to 0.
  EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST_F(SdlBackendTest, ClocksAdvanceAtTheirRates) {
  LARGE_INTEGER frequency = {};
  LARGE_INTEGER before = {};
  LARGE_INTEGER after = {};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_GT(frequency.QuadPart, 0);
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  // Read after the first counter value and before the sleep, so both clocks span the whole pause.
  DWORD startMilliseconds = timeGetTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  // Unsigned subtraction gives the right difference even if the millisecond count wraps between
  // the readings.
  DWORD elapsedMilliseconds = timeGetTime() - startMilliseconds;
  // Lower bounds only: a sleep lasts at least as long as asked.
  EXPECT_GE(static_cast<double>(after.QuadPart - before.QuadPart) / frequency.QuadPart, 0.029);
  // One millisecond of slack below the 30 slept, as for the counter above.
  EXPECT_GE(elapsedMilliseconds, 29u);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

// With no display SDL cannot show a box; its text goes to stderr and the button Return would press
// answers it (standard input is no terminal here).
TEST_F(SdlBackendTest, MessageBoxWithNoDisplayPrintsItsTextAndTakesItsDefault) {
  // Reopened on /dev/null, so that standard input is no terminal even when the test is started
  // from one and no answer is waited for.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  ::testing::internal::CaptureStderr();
  // Byte 0xE1 is "á" in Windows-1250; on stderr it must appear as the UTF-8 pair C3 A1.
  int answer = MessageBoxA(nullptr, "Nejde n\xE1jst PixelFormat.", "ERROR", MB_OK | MB_ICONWARNING);
  int question = MessageBoxA(nullptr, "Would You Like To Run In Fullscreen Mode?", "Start FullScreen?",
                             MB_YESNO | MB_ICONQUESTION);
  // Taken after both calls, so printed holds the texts of both boxes.
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDOK);
  // Without a default-button flag the first button is the default, which is Yes for MB_YESNO.
  EXPECT_EQ(question, IDYES);
  EXPECT_NE(printed.find("ERROR: Nejde n\xC3\xA1jst PixelFormat.\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Start FullScreen?: Would You Like To Run In Fullscreen Mode?\n"
                         "(the message box could not be shown; answering Yes)"),
            std::string::npos)
      << printed;
}

} // namespace
