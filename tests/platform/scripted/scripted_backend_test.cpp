// The scripted backend as the shell's tests rely on it: scripted input arrives at its pass, an
// endless loop is ended, injected failures last exactly as long as asked, boxes are answered from
// the list and then by their default, and misuse is recorded instead of passing unseen.
#include "platform/scripted/scripted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LRESULT Procedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

class ScriptedBackendTest : public ::testing::Test {
protected:
  void SetUp() override { scripted::Reset(); }
  void TearDown() override { scripted::Reset(); }

  static bool Register() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "test";
    return RegisterClassExA(&windowClass) != 0;
  }
  static HWND Create() {
    return CreateWindowExA(0, "test", "test", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
  }
  // The message PeekMessageA takes, or 0 when it finds the queue empty.
  static UINT Take() {
    MSG message = {};
    return PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) ? message.message : 0;
  }
};

TEST_F(ScriptedBackendTest, ScriptedMessagesArriveAfterAsManyEmptyPassesAsTheirPass) {
  scripted::KeyDownAtPass(0, 'A');
  scripted::KeyUpAtPass(2, 'A');
  scripted::PostAtPass(2, WM_LBUTTONDOWN);

  EXPECT_EQ(Take(), static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(Take(), 0u); // The first empty pass.
  EXPECT_EQ(Take(), 0u); // The second: the messages of pass 2 are due from the next call.
  EXPECT_EQ(Take(), static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ(Take(), static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(Take(), 0u);
}

TEST_F(ScriptedBackendTest, ALoopThatNeverEndsIsEndedOnceTheScriptIsSpent) {
  scripted::KeyDownAtPass(0, 'A');
  ASSERT_EQ(Take(), static_cast<UINT>(WM_KEYDOWN));
  int emptyPasses = 0;
  MSG message = {};
  while (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) && emptyPasses < 5000)
    ++emptyPasses;
  ASSERT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, static_cast<WPARAM>(scripted::kIdleQuitCode));
  EXPECT_EQ(emptyPasses, 1001);
}

TEST_F(ScriptedBackendTest, AnInjectedFailureLastsTheCallsAskedFor) {
  ASSERT_TRUE(Register());
  scripted::Fail(scripted::Step::CreateWindow, 2);
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(Create(), nullptr);
  HWND window = Create();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(scripted::LiveWindows(), 1);
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(scripted::Errors().empty());
}

// As on the real system a window that could not be destroyed stays and keeps its class registered;
// that is the failure's consequence, not the program's fault.
TEST_F(ScriptedBackendTest, AWindowThatFailedToGoKeepsItsClassWithoutAnError) {
  ASSERT_TRUE(Register());
  HWND window = Create();
  ASSERT_NE(window, nullptr);
  scripted::Fail(scripted::Step::DestroyWindow, 1);
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_EQ(scripted::LiveWindows(), 1);
  EXPECT_FALSE(UnregisterClassA("test", nullptr));
  EXPECT_TRUE(scripted::ClassRegistered("test"));
  EXPECT_TRUE(scripted::Errors().empty());
}

TEST_F(ScriptedBackendTest, BoxesTakeTheListedAnswersThenTheirDefault) {
  ASSERT_TRUE(Register());
  ASSERT_NE(Create(), nullptr);
  scripted::AnswerBoxes({IDNO});
  EXPECT_EQ(MessageBoxA(nullptr, "first \x9A", "caption", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "second", "caption", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "third", "caption", MB_OK), IDOK);

  const std::vector<scripted::MessageBoxRecord> &boxes = scripted::MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "first \x9A"); // The bytes as passed, not converted.
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(boxes[0].liveWindows, 1);
  EXPECT_TRUE(boxes[0].shown);
  EXPECT_EQ(boxes[1].answer, IDYES);
  EXPECT_EQ(boxes[2].answer, IDOK);
}

TEST_F(ScriptedBackendTest, MisuseIsRecorded) {
  struct Case {
    const char *name;
    void (*misuse)();
  };
  const Case cases[] = {
      {"a class that was never registered", [] { UnregisterClassA("unknown", nullptr); }},
      {"a window destroyed twice",
       [] {
         HWND window = Create();
         DestroyWindow(window);
         DestroyWindow(window);
       }},
      {"a swap without a current context", [] { SwapBuffers(GetDC(Create())); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    scripted::Reset();
    ASSERT_TRUE(Register());
    c.misuse();
    EXPECT_EQ(scripted::Errors().size(), 1u);
  }
}

} // namespace
