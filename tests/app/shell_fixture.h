// The shell on the scripted backend with the stand-in scene: every global of the shell back at its
// process-start value, a fresh backend, and a scratch working directory for data/init.txt.
#pragma once

#include "app/app_window.h"
#include "app/main_loop.h"
#include "app/settings.h"
#include "core/key_state.h"
#include "fake_scene.h"
#include "platform/scripted/scripted.h"
#include "work_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class ShellTest : public ::testing::Test {
protected:
  // Also run at the start of each row of a table, so that every row starts as a new process.
  void SetUp() override {
    std::filesystem::remove("data/init.txt");
    scripted::Reset();
    fake::ResetScene();
    ResetProgramState();
    windowActive = true;
    moduleInstance = nullptr;
    pixelFormat = PIXELFORMATDESCRIPTOR{};
    mainWindow = nullptr;
    deviceContext = nullptr;
    renderContext = nullptr;
  }
  void TearDown() override {
    fake::ResetScene();
    scripted::Reset();
  }

  static void WriteSettings(const std::string &bytes) { WorkDirectory::Write("data/init.txt", bytes); }

  static int RunProgram() {
    char commandLine[] = "";
    return WinMain(kInstance, nullptr, commandLine, SW_SHOWDEFAULT);
  }

  // The entries of Calls() whose names are among `names`, in order.
  static std::vector<std::string> CallsAmong(std::initializer_list<const char *> names) {
    std::vector<std::string> kept;
    for (const std::string &call : scripted::Calls())
      if (std::any_of(names.begin(), names.end(), [&](const char *name) { return call == name; }))
        kept.push_back(call);
    return kept;
  }

  static int CountCalls(const std::string &name, std::size_t from = 0) {
    const std::vector<std::string> &calls = scripted::Calls();
    return static_cast<int>(std::count(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(), name));
  }

  // Index of the last call of that name; Calls().size() when there is none.
  static std::size_t LastCall(const std::string &name) {
    const std::vector<std::string> &calls = scripted::Calls();
    for (std::size_t i = calls.size(); i > 0; --i)
      if (calls[i - 1] == name)
        return i - 1;
    return calls.size();
  }

  // Everything released, nothing released twice, every handle cleared.
  static void ExpectAllReleased() {
    EXPECT_EQ(scripted::Errors(), std::vector<std::string>{});
    EXPECT_EQ(scripted::LiveWindows(), 0);
    EXPECT_EQ(scripted::LiveDeviceContexts(), 0);
    EXPECT_EQ(scripted::LiveContexts(), 0);
    EXPECT_FALSE(scripted::ClassRegistered("OpenGL"));
    EXPECT_FALSE(scripted::DisplayChanged());
    EXPECT_FALSE(scripted::ContextCurrent());
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(deviceContext, nullptr);
    EXPECT_EQ(renderContext, nullptr);
    EXPECT_EQ(fake::Scene().releases, fake::Scene().builds);
    EXPECT_EQ(fake::Scene().releasesWithoutContext, 0);
    EXPECT_EQ(fake::Scene().framesWithoutContext, 0);
  }

  static inline HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});
  static constexpr DWORD kClip = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

private:
  WorkDirectory directory_;
};
