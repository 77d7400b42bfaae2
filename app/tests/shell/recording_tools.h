// Tools of the manager's tests: a recording tool whose state is one 32-bit value, that
// keeps its activation, may own a window (which may refuse to close) and sub-tools; and
// the same under the map window tool's class name and a class derived from it.
#pragma once

#include <cstdint>

#include "gnx/stream.h"
#include "gnx/testing/registry_fixture.h"
#include "gnxforms/window.h"
#include "shell/quorlan_utility.h"

namespace shelltest {

class ToolWindow : public gnx::CWindow {
 public:
  bool PreCreateWindow(CREATESTRUCTW&) override { return !m_RefuseCreate; }
  bool OnClose() override { return !m_RefuseClose; }
  bool m_RefuseClose = false;
  bool m_RefuseCreate = false;
};

class RecordingTool : public qrl::CQuorlanUtility {
 public:
  // A windowless tool (style 1) unless given a window.
  RecordingTool() { SetStyle(1); }

  void GiveWindow() {
    SetStyle(0);
    m_Window = new ToolWindow;
  }

  bool GetSettingName(gnx::CString& name) override {
    if (!m_SettingName) return false;
    name = m_SettingName;
    return true;
  }
  void SaveState(gnx::CStream* stream) override { stream->WriteU32(m_Value); }
  void LoadState(gnx::CStream* stream) override {
    ++m_Loads;
    stream->ReadU32(m_Loaded);
  }
  gnx::CAnyUtility* GetTools(int32_t index) override {
    return index >= 0 && index < 2 ? m_Sub[index] : nullptr;
  }
  gnx::CAnyObject* GetWindow() override { return m_Window.Get(); }
  bool GetName(gnx::CString& name) override {
    if (!m_Name) return gnx::CAnyUtility::GetName(name);
    name = m_Name;
    return true;
  }
  bool IsActive() override { return m_Active; }
  ToolWindow* Window() const { return m_Window.Get(); }

  const char16_t* m_SettingName = nullptr;
  const char16_t* m_Name = nullptr;
  uint32_t m_Value = 0;
  uint32_t m_Loaded = 0;
  int32_t m_Loads = 0;
  int32_t m_Activations = 0;
  int32_t m_Deactivations = 0;
  bool m_Active = false;
  bool m_RefuseStop = false;  // a deactivation is refused
  gnx::CAnyUtility* m_Sub[2] = {nullptr, nullptr};

 protected:
  bool DoActivate() override {
    m_Active = true;
    ++m_Activations;
    return true;
  }
  bool DoDeactivate() override {
    if (m_RefuseStop) return false;
    m_Active = false;
    ++m_Deactivations;
    return true;
  }

 private:
  gnx::CPtr<ToolWindow> m_Window;
};

class MapTool : public RecordingTool {};
class DerivedMapTool : public MapTool {};

// Registers RecordingTool as "CTestTool", MapTool as "CMapUtil" and DerivedMapTool as
// "CDerivedMapUtil", in a library of their own.
void RegisterTestTools(gnx::testing::HostDouble& host);

}  // namespace shelltest
