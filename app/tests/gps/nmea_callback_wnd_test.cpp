// The callback window between the reader service and the GPS utility (a recording
// stand-in here): copies, command ids, the busy flag, and what it leaves alone.
#include "gps/nmea_service_callback_wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nmea_service_support.h"
#include "nmea_test_support.h"

namespace qrl::testing {
namespace {

// Stands in for the GPS utility and notes each command together with the window's state at that
// moment. Values are copied during the call, because the window's records and busy flag may change
// before the test looks at them.
class CRecordingUtility : public CGpsCommandReceiver {
 public:
  struct TCall {
    int32_t id;
    gnx::CAnyObject* object;
    bool busy;
    double latitude;
    uint32_t satellites;
  };
  bool OnGpsCommand(int32_t commandId, gnx::CAnyObject* object) override {
    TCall call{commandId, object, m_Window->GetBusyFlag() && *m_Window->GetBusyFlag(), 0, 0};
    // The value is read only when the object is the window's own copy; for another pointer it
    // stays 0 and the latitude check fails.
    if (object == m_Window->GetPositionCopy()) call.latitude = m_Window->GetPositionCopy()->m_Latitude;
    if (object == m_Window->GetSatelliteCopy()) call.satellites = m_Window->GetSatelliteCopy()->m_Info.m_Count;
    m_Calls.push_back(call);
    return true;
  }
  // Must be set before the first command arrives, as OnGpsCommand uses it unchecked.
  gnx::CNmeaServiceCallBackWnd* m_Window = nullptr;
  std::vector<TCall> m_Calls;
};

class NmeaCallBackWndTest : public NmeaServiceTest {
 protected:
  void SetUp() override {
    NmeaServiceTest::SetUp();
    m_CallBack = new gnx::CNmeaServiceCallBackWnd;
    const gnx::CRect rect(0, 0, 10, 10);
    ASSERT_TRUE(m_CallBack->Create(u"GpsCallBack", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    // The two point at each other, and the recorder gets its pointer first so that it is ready for
    // commands.
    m_Utility.m_Window = m_CallBack.Get();
    m_CallBack->SetGpsUtility(&m_Utility);
  }
  void TearDown() override {
    // Done here and not left to the destructors: m_Utility is declared last and would be destroyed
    // first, while the window still pointed at it.
    m_CallBack->DestroyWindow();
    m_CallBack = nullptr;
    NmeaServiceTest::TearDown();
  }
  gnx::CPtr<gnx::CNmeaServiceCallBackWnd> m_CallBack;
  CRecordingUtility m_Utility;
};

TEST_F(NmeaCallBackWndTest, HandsCopiesAndEventsToTheGpsUtility) {
  const std::string path =
      WriteFile("callback.nmea", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                                     Sentence("GPGSV,1,1,02,07,40,083,46,08,20,100,30"));
  std::unique_ptr<CNmeaService> service = MakeService();
  service->SetHandlers(m_CallBack.Get(), m_CallBack->GetPositionCopy(), m_CallBack->GetSatelliteCopy(),
                       m_CallBack->GetBusyFlag());
  service->GetParser()->SetCoordinatesOnly(false);
  service->SetEmulation(1);
  service->SetEmulationFile(Text(path));
  service->SetEmulationSpeed(0);
  service->SetAwaitingData();
  ASSERT_TRUE(service->Start());
  // Two sentences lead to four commands: 1031, 1030, 1034 and 1053. Stopping adds 1032 as the
  // fifth, so the test waits for the four before it stops the service.
  ASSERT_TRUE(PumpUntil([&] { return m_Utility.m_Calls.size() == 4; }));
  service->Stop(true);
  ASSERT_TRUE(PumpUntil([&] { return m_Utility.m_Calls.size() == 5; }));
  // Pumps a little longer, so that an unexpected sixth command would show up in the count.
  PumpFor(50);
  EXPECT_FALSE(service->IsAwaitingData());
  std::vector<CRecordingUtility::TCall> calls = m_Utility.m_Calls;
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].id, 1031) << "the first sentence goes on to the GPS utility";
  EXPECT_EQ(calls[0].object, nullptr);
  // With the first call checked and removed, the indexes below start from the fix, and calls[3] is
  // the one that followed Stop.
  calls.erase(calls.begin());
  EXPECT_EQ(calls[0].id, 1030);
  EXPECT_EQ(calls[0].object, m_CallBack->GetPositionCopy()) << "the window's copy, not the parser's record";
  // The sentence gives degrees and minutes: 4807.038 is 48 degrees and 7.038 minutes, and 7.038 /
  // 60 = 0.1173.
  EXPECT_NEAR(calls[0].latitude, 48.1173, 1e-9);
  EXPECT_EQ(calls[1].id, 1034);
  EXPECT_EQ(calls[1].object, m_CallBack->GetSatelliteCopy());
  EXPECT_EQ(calls[1].satellites, 2u);
  EXPECT_EQ(calls[2].id, 1053);
  EXPECT_EQ(calls[3].id, 1032);
  for (const auto& call : calls) EXPECT_TRUE(call.busy) << call.id;
  EXPECT_EQ(calls[2].object, nullptr);
  EXPECT_EQ(calls[3].object, nullptr);
  // The flag was set during the calls checked above and must be clear again once they are handled.
  EXPECT_FALSE(*m_CallBack->GetBusyFlag());

  // Messages it does not handle, and a fix message without a record.
  struct Case {
    UINT message;
    WPARAM wParam;
  };
  for (const Case& c : {Case{1033, 0}, Case{1030, 0}, Case{1034, 0}}) {
    LRESULT result = 0;
    EXPECT_EQ(m_CallBack->OnWndMessage(c.message, c.wParam, 0, &result), 0) << c.message;
  }
  // Still five: none of the three messages reached the utility.
  EXPECT_EQ(m_Utility.m_Calls.size(), 5u);
}

}  // namespace
}  // namespace qrl::testing
