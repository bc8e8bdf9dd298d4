#include "app/app_window.h"

#include "app/main_loop.h"
#include "camera/camera.h"
#include "core/program_state.h"
#include "core/startup_phases.h"
#include "scene/scene.h"

#include <cstring>

HWND mainWindow = nullptr;
HDC deviceContext = nullptr;
HGLRC renderContext = nullptr;
PIXELFORMATDESCRIPTOR pixelFormat = {};

namespace {

const char kClassName[] = "OpenGL";

// The program's own icon: resource 1 of the Windows executable (packaging/windows/korvale.rc.in).
// Where the module has no such resource the window shows the system's default icon.
const LPCSTR kProgramIcon = reinterpret_cast<LPCSTR>(std::uintptr_t{1});

// Texts are Windows-1250 bytes: 0xE1 is the letter a with an acute accent.
const char kNoPixelFormat[] = "Nejde n\xE1jst PixelFormat.";
const char kSceneFailed[] = "Chyba pri inicializ\xE1"
                            "cii.";

// The window's own record, beside the handles named above: true while teardown destroys the window.
struct WindowRecord {
  bool destroying = false;
};
WindowRecord windowRecord;

void ReportTeardown(const char *text) { MessageBoxA(nullptr, text, "ERROR", MB_OK | MB_ICONINFORMATION); }

// A creation step failed after the window exists: tear down first, so that the message is shown
// with no window on screen and in the restored display mode.
bool FailCreation(const char *text) {
  DestroyAppWindow();
  MessageBoxA(nullptr, text, "ERROR", MB_OK | MB_ICONWARNING);
  return false;
}

const char *DisplayChangeText(LONG result) {
  switch (result) {
  case DISP_CHANGE_RESTART:
    return "The computer must be restarted in order for the graphics mode to work.";
  case DISP_CHANGE_BADFLAGS:
    return "An invalid set of flags was passed in.";
  case DISP_CHANGE_BADMODE:
    return "The graphics mode is not supported.";
  case DISP_CHANGE_FAILED:
    return "The display driver failed the specified graphics mode.";
  default:
    return nullptr;
  }
}

void FillPixelFormat(int colorBits) {
  std::memset(&pixelFormat, 0, sizeof pixelFormat);
  pixelFormat.nSize = sizeof pixelFormat;
  pixelFormat.nVersion = 1;
  pixelFormat.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pixelFormat.iPixelType = PFD_TYPE_RGBA;
  pixelFormat.cColorBits = static_cast<BYTE>(colorBits);
  pixelFormat.cDepthBits = 16;
  pixelFormat.iLayerType = PFD_MAIN_PLANE;
}

// One creation's request, and the mode it settles on: the fullscreen wish may fall back to a window.
struct Creation {
  const char *title;
  int width;
  int height;
  int colorBits;
  bool fullscreen;
};

// The steps below return false after reporting their failure; from the window onward each has
// torn down what the earlier ones made (FailCreation) before its message is shown.

bool RegisterWindowClass() {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = moduleInstance;
  windowClass.hIcon = LoadIconA(moduleInstance, kProgramIcon);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassExA(&windowClass)) {
    MessageBoxA(nullptr, "Chyba pri registracii triedy okna.", "ERROR", MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

// Full screen only. A refused mode offers the window instead; declining ends creation with nothing
// torn down (only the class exists, and the mode was not changed).
bool SetDisplayMode(Creation &creation) {
  if (!creation.fullscreen)
    return true;
  DEVMODEA mode;
  std::memset(&mode, 0, sizeof mode);
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(creation.width);
  mode.dmPelsHeight = static_cast<DWORD>(creation.height);
  mode.dmBitsPerPel = static_cast<DWORD>(creation.colorBits);
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
  if (result == DISP_CHANGE_SUCCESSFUL) {
    ShowCursor(FALSE);
    return true;
  }
  if (const char *text = DisplayChangeText(result))
    MessageBoxA(nullptr, text, "Chyba pri inicializacii grafickeho rezimu", MB_OK | MB_ICONERROR);
  if (MessageBoxA(nullptr, "Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?", "Chyba",
                  MB_YESNO | MB_ICONWARNING) == IDYES) {
    creation.fullscreen = false;
    DisplaySettings.fullscreen = false;
    return true;
  }
  MessageBoxA(nullptr, "Program se uzavrie.", "ERROR", MB_OK | MB_ICONERROR);
  return false;
}

bool CreateMainWindow(const Creation &creation) {
  RECT rect = {0, 0, creation.width, creation.height};
  DWORD exStyle = WS_EX_APPWINDOW;
  DWORD style = WS_POPUP;
  if (!creation.fullscreen) {
    exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    style = WS_OVERLAPPEDWINDOW;
  }
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);

  mainWindow = CreateWindowExA(exStyle, kClassName, creation.title, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                               0, 0, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                               moduleInstance, nullptr);
  if (!mainWindow)
    return FailCreation("Chyba pri tvorbe okna.");
  return true;
}

bool GetDeviceContext() {
  deviceContext = GetDC(mainWindow);
  if (!deviceContext)
    return FailCreation("Nejde vytvorit GL Device Context.");
  return true;
}

bool SetWindowPixelFormat() {
  int formatIndex = ChoosePixelFormat(deviceContext, &pixelFormat);
  if (formatIndex == 0)
    return FailCreation(kNoPixelFormat);
  if (!SetPixelFormat(deviceContext, formatIndex, &pixelFormat))
    return FailCreation("Nejde nastavit PixelFormat.");
  return true;
}

bool CreateRenderContext() {
  renderContext = wglCreateContext(deviceContext);
  if (!renderContext)
    return FailCreation("Nejde vytvorit GL Rendering Context.");
  return true;
}

bool MakeContextCurrent() {
  if (!wglMakeCurrent(deviceContext, renderContext))
    return FailCreation("Nejde aktivovat GL Rendering Context.");
  return true;
}

void ShowMainWindow() {
  ShowWindow(mainWindow, SW_SHOW);
  SetForegroundWindow(mainWindow);
  SetFocus(mainWindow);
}

// Full screen has the requested size; a window's client area is asked for, as the frame took its share.
void SetProjection(const Creation &creation) {
  if (creation.fullscreen) {
    ResizeView(creation.width, creation.height);
  } else {
    RECT client = {};
    GetClientRect(mainWindow, &client);
    ResizeView(client.right, client.bottom);
  }
}

bool BuildScene() {
  if (!InitScene())
    return FailCreation(kSceneFailed);
  return true;
}

} // namespace

bool CreateAppWindow(const char *title, int width, int height, int colorBits, bool fullscreen) {
  Creation creation = {title, width, height, colorBits, fullscreen};
  // The record holds the mode in force, for teardown and F1; creation.fullscreen follows it.
  DisplaySettings.fullscreen = fullscreen;

  if (!RegisterWindowClass() || !SetDisplayMode(creation) || !CreateMainWindow(creation))
    return false;
  MarkStartupPhase(StartupPhase::kWindowCreated);

  // The first creation fills the format; later ones ask for the same.
  if (pixelFormat.nSize == 0)
    FillPixelFormat(colorBits);
  if (!GetDeviceContext() || !SetWindowPixelFormat() || !CreateRenderContext())
    return false;
  MarkStartupPhase(StartupPhase::kContextCreated);
  if (!MakeContextCurrent())
    return false;
  MarkStartupPhase(StartupPhase::kContextCurrent);

  ShowMainWindow();
  MarkStartupPhase(StartupPhase::kWindowShown);
  SetProjection(creation);
  MarkStartupPhase(StartupPhase::kProjectionSet);

  return BuildScene();
}

bool DestroyingAppWindow() { return windowRecord.destroying; }

void DestroyAppWindow() {
  ReleaseScene();
  ReleaseCursor();
  ShowCursor(TRUE);
  if (DisplaySettings.fullscreen)
    ChangeDisplaySettingsA(nullptr, 0);

  // Each handle is cleared whether or not its release worked, so nothing is released twice.
  if (renderContext) {
    if (!wglMakeCurrent(nullptr, nullptr))
      ReportTeardown("DC a RC chyba.");
    if (!wglDeleteContext(renderContext))
      ReportTeardown("Chyba: Delete Rendering Context.");
    renderContext = nullptr;
  }
  if (deviceContext) {
    if (!ReleaseDC(mainWindow, deviceContext))
      ReportTeardown("Chyba: Uvolnenia Device Context.");
    deviceContext = nullptr;
  }
  if (mainWindow) {
    windowRecord.destroying = true;
    const BOOL destroyed = DestroyWindow(mainWindow);
    windowRecord.destroying = false;
    if (!destroyed)
      ReportTeardown("Chyba: hWnd.");
    mainWindow = nullptr;
  }
  if (!UnregisterClassA(kClassName, moduleInstance))
    ReportTeardown("Nejde odregistrovat okno.");
}
