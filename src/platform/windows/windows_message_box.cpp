#include "platform/windows_message_box.h"

std::wstring Windows1250ToWide(const char *text) {
  std::wstring wide;
  if (text == nullptr || *text == '\0')
    return wide;
  // One UTF-16 unit per byte: the code page is single-byte. Its five undefined bytes are mapped
  // by the system's table as it sees fit, so a text is always shown.
  const int length = MultiByteToWideChar(1250, 0, text, -1, nullptr, 0);
  if (length <= 1)
    return wide;
  wide.resize(static_cast<std::size_t>(length));
  MultiByteToWideChar(1250, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1)); // Without the terminating NUL.
  return wide;
}

int MessageBoxFrom1250(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::wstring wideText = Windows1250ToWide(text);
  const std::wstring wideCaption = Windows1250ToWide(caption);
  // The box's buttons lie wherever the system puts it: the cursor kept inside the viewer's window
  // goes free (the camera holds it again once the user is back).
  ClipCursor(nullptr);
  // A null caption is the system's own ("Error"), as with MessageBoxA.
  return MessageBoxW(owner, wideText.c_str(), caption != nullptr ? wideCaption.c_str() : nullptr, type);
}
