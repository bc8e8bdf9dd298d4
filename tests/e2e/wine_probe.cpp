// wine_probe.exe: what the Windows end-to-end tests cannot see through the X server, asked of the
// system from a second Windows program in the same Wine desktop. Every command prints its answer
// in UTF-8, one fact a line, to standard output, or to the file named after "--out", which appears
// whole, with a last line "status <exit status>" (explorer /desktop starts a program and returns
// at once, so its caller cannot wait for it).
//
//   windows                     each visible top-level window, then its child windows:
//                                 window <class>\t<title>\t<x> <y> <width> <height>\t<active|->\t<iconic|->
//                                   child <class>\t<text>
//                               (client rectangle in screen pixels; message text of a box's static control)
//   version EXE                 the version resource: fixed <a.b.c.d> and key=value of its strings
//   manifest EXE                the text of resource 1 of type RT_MANIFEST
//   icons EXE                   the sizes in icon group 1: icon <width>x<height> <bits>
//   minimize TITLE              the window's minimise button (WM_SYSCOMMAND SC_MINIMIZE)
//   restore TITLE               restores and activates it, as a click on its task-bar button
//   activate TITLE              brings it to the foreground, as a click on it
//   window TITLE X Y W H        a plain window of its own, shown and activated; runs until killed
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::FILE *out = stdout;

std::string Utf8(const std::wstring &wide) {
  if (wide.empty())
    return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                      nullptr);
  return text;
}

std::wstring Wide(const char *text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

// A window's text as its own procedure gives it (WM_GETTEXT), which for a control of another
// process is the only way to its text; line breaks become spaces, to keep one fact a line.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
    return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                      2000, &copied);
  text.resize(copied);
  for (wchar_t &c : text)
    if (c == L'\r' || c == L'\n')
      c = L' ';
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  std::fprintf(out, "  child %s\t%s\n", Utf8(ClassOf(child)).c_str(), Utf8(TextOf(child)).c_str());
  return TRUE;
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
  if (!IsWindowVisible(window))
    return TRUE;
  RECT client = {};
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  std::fprintf(out, "window %s\t%s\t%ld %ld %ld %ld\t%s\t%s\n", Utf8(ClassOf(window)).c_str(),
               Utf8(TextOf(window)).c_str(), origin.x, origin.y, client.right, client.bottom,
               GetForegroundWindow() == window ? "active" : "-", IsIconic(window) ? "iconic" : "-");
  EnumChildWindows(window, PrintChild, 0);
  return TRUE;
}

HWND Find(const char *title) { return FindWindowW(nullptr, Wide(title).c_str()); }

HMODULE LoadAsData(const char *path) {
  return LoadLibraryExW(Wide(path).c_str(), nullptr,
                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

int Version(const char *path) {
  const std::wstring file = Wide(path);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0)
    return 1;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
    return 1;
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed != nullptr)
    std::fprintf(out, "fixed %d.%d.%d.%d\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                 HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  struct Translation {
    WORD language;
    WORD codePage;
  } *translations = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                      &length) ||
      length < sizeof(Translation))
    return 1;
  wchar_t block[64];
  std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations->language, translations->codePage);
  std::fprintf(out, "translation %04x %u\n", translations->language, translations->codePage);
  for (const wchar_t *key : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                             L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    wchar_t *value = nullptr;
    if (VerQueryValueW(data.data(), (std::wstring(block) + key).c_str(), reinterpret_cast<void **>(&value),
                       &length) &&
        value != nullptr)
      std::fprintf(out, "%s=%s\n", Utf8(key).c_str(), Utf8(value).c_str());
  }
  return 0;
}

int Manifest(const char *path) {
  HMODULE module = LoadAsData(path);
  HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (loaded == nullptr)
    return 1;
  std::fwrite(LockResource(loaded), 1, SizeofResource(module, found), out);
  return 0;
}

#pragma pack(push, 2)
struct GroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

int Icons(const char *path) {
  HMODULE module = LoadAsData(path);
  HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (loaded == nullptr)
    return 1;
  const BYTE *group = static_cast<const BYTE *>(LockResource(loaded));
  const WORD count = *reinterpret_cast<const WORD *>(group + 4);
  for (WORD k = 0; k < count; ++k) {
    GroupEntry entry;
    std::memcpy(&entry, group + 6 + k * sizeof(GroupEntry), sizeof entry);
    std::fprintf(out, "icon %dx%d %u\n", entry.width ? entry.width : 256, entry.height ? entry.height : 256,
                 entry.bits);
  }
  return 0;
}

LRESULT CALLBACK PlainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY)
    PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

int OwnWindow(const char *title, int x, int y, int width, int height) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = PlainWindow;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = L"KorvaleProbe";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"KorvaleProbe", Wide(title).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, x,
                                y, width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr)
    return 1;
  SetForegroundWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  std::vector<char *> args(argv + 1, argv + argc);
  // The answer appears under its name only once it is whole.
  std::wstring outPath, partPath;
  if (args.size() >= 2 && std::strcmp(args[0], "--out") == 0) {
    outPath = Wide(args[1]);
    partPath = outPath + L".part";
    out = _wfopen(partPath.c_str(), L"wb");
    if (out == nullptr)
      return 2;
    args.erase(args.begin(), args.begin() + 2);
  }
  int status = 2;
  const std::string command = args.empty() ? "" : args[0];
  if (command == "windows" && args.size() == 1) {
    EnumWindows(PrintWindow, 0);
    status = 0;
  } else if (command == "version" && args.size() == 2) {
    status = Version(args[1]);
  } else if (command == "manifest" && args.size() == 2) {
    status = Manifest(args[1]);
  } else if (command == "icons" && args.size() == 2) {
    status = Icons(args[1]);
  } else if ((command == "minimize" || command == "restore" || command == "activate") && args.size() == 2) {
    HWND window = Find(args[1]);
    if (window != nullptr) {
      if (command == "minimize")
        PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      if (command == "restore")
        PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
      if (command != "minimize")
        SetForegroundWindow(window);
      status = 0;
    } else {
      status = 1;
    }
  } else if (command == "window" && args.size() == 6) {
    status =
        OwnWindow(args[1], std::atoi(args[2]), std::atoi(args[3]), std::atoi(args[4]), std::atoi(args[5]));
  }
  if (out != stdout) {
    std::fprintf(out, "status %d\n", status);
    std::fclose(out);
    MoveFileExW(partPath.c_str(), outPath.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  return status;
}
