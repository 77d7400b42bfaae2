// CAnyUtility: the base of the application's tools. A tool has a name, a description,
// a hot key, a window, tool bars, menu commands, accelerators, status bar sections and
// a state kept between runs; every one of these is a virtual default here that answers
// "nothing" (false, null, 0), and the application's tools override what they provide.
//
// Owner chain: a tool keeps a plain pointer to the tool or command above it (null at
// the top) and holds no count on it. A message the tool cannot answer goes unchanged
// to its owner's DoMessage, so messages climb the chain to the application's utility
// manager, which answers "RunUtility" and "StopUtility".
//
// Activation: Activate / Deactivate ask the tool (DoActivate / DoDeactivate) and, when
// it agrees, tell every attached CUtilityEvent sink, the last attached first.
//
// The state kept between runs is the style: 4 bytes, little-endian.
//
// Thread safety: none; a tool lives on the user interface thread.
#pragma once

#include <cstdint>

#include "gnx/cartridge.h"
#include "gnx/event.h"
#include "gnx/reference.h"

namespace gnx {

class CAnyArray;
class CAnyCommand;
class CAnyUtility;
template <class T>
class CArray;
template <class T>
class CPtrArray;

// Observer of a tool's activation, attached with CAnyUtility::AttachUtilityEvent. The
// defaults do nothing. A sink must outlive its attachment (it detaches itself when it
// is destroyed first).
class CUtilityEvent : public CAnyEvent {
 public:
  CUtilityEvent() = default;
  virtual ~CUtilityEvent() = default;
  virtual void OnActivate(CAnyUtility* utility);
  virtual void OnDeactivate(CAnyUtility* utility);
};

class CAnyUtility : public CAnyCartridge {
 public:
  // The style the utility manager reads; a new tool has kStyleDefault, the
  // application's tools set 0 or 1.
  using TStyle = int32_t;
  static constexpr TStyle kStyleDefault = 5;

  // No owner, no instance, style kStyleDefault.
  CAnyUtility();
  // REQUIRES: owner, when given, outlives this tool (it is not counted).
  CAnyUtility(CAnyUtility* owner, CAnyObject* instance);
  ~CAnyUtility() override;

  // DoActivate, then the sinks' OnActivate (last attached first); false, and no sink
  // told, when DoActivate answers false.
  bool Activate();
  // The same with DoDeactivate and OnDeactivate.
  bool Deactivate();

  CAnyUtility* GetOwner() const { return m_Owner; }
  void SetOwner(CAnyUtility* owner) { m_Owner = owner; }
  // The object the tool works on; null when none.
  CAnyObject* GetInstance();
  void SetInstance(CAnyObject* instance);
  TStyle GetStyle() const { return m_Style; }
  void SetStyle(TStyle style) { m_Style = style; }

  void AttachUtilityEvent(CUtilityEvent* sink) { AttachEvent(sink); }
  void DetachUtilityEvent(CUtilityEvent* sink) { DetachEvent(sink); }

  // Writes / reads the style (4 bytes). A short stream leaves the style unchanged.
  void SaveState(CStream* stream) override;
  void LoadState(CStream* stream) override;

  // --- tool slots, in slot order; every default answers "nothing" ---
  virtual CAnyUtility* GetTools(int32_t index);
  virtual bool GetName(CString& text);
  virtual bool GetDescription(CString& text);
  virtual bool GetRoot(CString& text);
  virtual bool GetHotKey(CString& text);
  virtual CAnyObject* GetWindow();
  virtual bool GetToolBars(CAnyArray* bars);
  virtual bool GetMenuCommands(CArray<CAnyCommand>* commands);
  virtual bool GetAccelerators(CArray<CAnyCommand>* commands);
  virtual bool GetStatusBarSections(CArray<CAnyCommand>* sections);
  virtual bool GetPropertyCommands(CPtrArray<CAnyCommand>* commands);
  virtual int32_t GetDefaultIcon();
  virtual bool GetDefaultBitmap(CAnyObject* bitmap);
  // Kept for the slot order: nothing calls it, and every tool keeps the default (true).
  virtual bool IsReserved();
  // The base keeps no activation state: false.
  virtual bool IsActive();
  virtual bool IsEnabled();
  virtual CAnyCommand* GetCommand(const char16_t* name);
  virtual CAnyCommand* GetScriptCommand(const char16_t* name);
  virtual CAnyUtility* GetItems(int32_t index);

 protected:
  // Hands the message to the owner's DoMessage and answers its result; false without
  // an owner.
  bool DoMessage(CMessage* message) override;
  // Whether the tool agrees to (de)activation; the defaults agree.
  virtual bool DoActivate();
  virtual bool DoDeactivate();

  GNX_MEMBERS(CAnyUtility);

 private:
  CRef<CAnyObject> m_Instance;
  CAnyUtility* m_Owner;
  TStyle m_Style;
};

}  // namespace gnx
