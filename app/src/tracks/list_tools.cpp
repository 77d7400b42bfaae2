// What the track and waypoint managers share: their layers, list commands and modal steps.
#include "tracks/list_tools.h"

#include "browser/browse_utility.h"
#include "gnx/field.h"
#include "gnx/message.h"
#include "gnx/table_view.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/layer_view_ex.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "tracks/converter_service.h"

namespace qrl::listtools {

// An answer of 0 can't be told from no answer.
int64_t SendTo(gnx::CAnyObject* target, const char16_t* name, gnx::CAnyObject* sender, int64_t p1, int64_t p2) {
  int64_t result = 0;
  if (!target || !target->RunMessage(name, sender, &result, p1, p2)) return 0;
  return result;
}

gnx::CLayerViewEx* NewListLayer(const char16_t* name, gnx::CClass* cls, gnx::CGeoTools* tools, uint32_t aliasId) {
  // Checked before anything is allocated, so a null class leaves nothing behind; callers must
  // expect null.
  if (!cls) return nullptr;
  auto* layer = new gnx::CLayer;
  layer->SetTableClass(cls, true);
  *layer->GetName() = name;
  auto* view = new gnx::CLayerViewEx;
  view->SetLayer(layer);
  if (tools) view->GetTools()->ImportFromTools(tools);
  view->SetAlias(LoadProgramString(aliasId), -1);
  return view;
}

// Formats each presentation of the field, where RemoveField stops at the first match.
void SetFieldFormat(gnx::CLayerView* view, const char16_t* field, const char16_t* format) {
  if (gnx::CArray<gnx::CFieldInfo>* fields = view->GetFields())
    for (uint32_t i = 0; i < fields->GetCount(); ++i)
      if (fields->GetAt(i)->GetFieldName().IsEqual(field, false)) fields->GetAt(i)->SetFormat(gnx::CString(format));
}

void RemoveField(gnx::CLayerView* view, const char16_t* field) {
  gnx::CArray<gnx::CFieldInfo>* fields = view->GetFields();
  if (!fields) return;
  for (uint32_t i = 0; i < fields->GetCount(); ++i)
    if (fields->GetAt(i)->GetFieldName().IsEqual(field, false)) {
      fields->Remove(fields->GetAt(i));
      // The removal changes the array being walked, so the loop must not go on with its index.
      return;
    }
}

void FlagAllFields(gnx::CLayerView* view) {
  gnx::CArray<gnx::CFieldInfo>* fields = view->GetFields();
  if (!fields) return;
  // The index is unsigned: testing it before the decrement ends the loop after 0 without wrapping.
  // A count of 3 visits 2, 1, 0.
  for (uint32_t i = fields->GetCount(); i-- > 0;) fields->GetAt(i)->SetFlags(fields->GetAt(i)->GetFlags() | 1);
}

// The name comes back empty when the view has no layer, or when neither the layer nor the view
// offers a field.
gnx::CString IndexInscriptionField(gnx::CLayerView* view) {
  gnx::CString name;
  gnx::CLayer* layer = view->GetLayer();
  if (!layer) return name;
  if (gnx::CField* field = layer->GetFieldByDBType(u"inscription", nullptr)) {
    name = *field->GetName();
  } else if (gnx::CArray<gnx::CFieldInfo>* fields = view->GetFields(); fields && fields->GetCount() > 0) {
    name = fields->GetAt(0)->GetFieldName();
  }
  // An existing index is kept, so repeated calls are harmless.
  if (name.GetLength() > 0 && !layer->GetIndex(name.GetBuffer())) layer->SetIndex(name.GetBuffer());
  return name;
}

void MapToGeo(const gnx::CAnyProjection* projection, double x, double y, double& lon, double& lat) {
  // Without a projection the point is returned as it came, x as longitude and y as latitude.
  lon = x;
  lat = y;
  if (!projection) return;
  double planeX = x, planeY = y;
  // Applying the set here for a simple projection would transform the point twice.
  if (!dynamic_cast<const gnx::CSimpleProjection*>(projection)) {
    const gnx::CAnyProjection::TTransformKoef k = projection->GetFromDBKoef();
    // With Ax = 1, Bx = 0 and Cx = 500, an x of 20 becomes 520. In the row below, By goes with x
    // and Ay with y.
    planeX = k.Cx + k.Ax * x + k.Bx * y;
    planeY = k.Cy + k.By * x + k.Ay * y;
  }
  gnx::CGeoProjection geographic;
  projection->ConvertToProjection(planeX, planeY, lon, lat, &geographic);
}

int32_t RunConversion(CConverterService* service, const gnx::CString& title) {
  // Stands when the dialog can't be created; it differs from 1, so it doesn't read as success.
  int32_t result = 2;
  {
    // The inner block ends the dialog's life before FinishPass is called.
    gnx::CConverterServiceCallBckWnd dialog(service);
    dialog.SetTitle(title);
    service->SetCallbackWnd(&dialog);
    if (dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CConverterServiceCallBckWnd::kTemplate}),
                      static_cast<HWND>(0), 0, gnx::CDialog::kTopLevelDialog, GetResourceInstance())) {
      dialog.CenterOnScreen();
      result = dialog.ShowModal();
    }
    // The service must let go of the dialog while it still exists, or it would keep a pointer to a
    // dead local.
    service->SetCallbackWnd(nullptr);
    if (dialog.IsValidWindow()) dialog.DestroyWindow();
  }
  // Outranks the dialog's answer: even a 1 becomes -1 here.
  if (!service->FinishPass()) return -1;
  return result;
}

int32_t ShowMessage(gnx::CAnyUtility* owner, uint32_t kind, const char16_t* text) {
  gnx::CQuorlanMsgBox box(kind, text);
  // Remains 0 if the box can't be created, which AskToDelete takes as a refusal.
  int32_t result = 0;
  if (box.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanMsgBox::kTemplate}), HWND{0}, 0,
                 gnx::CDialog::kTopLevelDialog, GetResourceInstance())) {
    box.SetOwner(owner);
    box.CenterOnScreen();
    result = box.ShowModal();
    if (box.IsValidWindow()) box.DestroyWindow();
  }
  return result;
}

bool AskToDelete(gnx::CAnyUtility* owner, uint32_t textId) {
  gnx::CString text;
  text.Load(GetResourceInstance(), textId);
  // Only 1 counts as consent; each other result keeps the records.
  return ShowMessage(owner, gnx::CQuorlanMsgBox::kQuestion, text.GetBuffer()) == 1;
}

void DeleteSelectedAfterAsking(CBrowseUtility* list, uint32_t oneId, uint32_t severalId) {
  gnx::CVector<uint32_t> rows;
  list->GetSelectedRecords(rows);
  // One row picks oneId; other counts, zero included, pick severalId.
  if (!AskToDelete(list->GetOwner(), rows.GetCount() == 1 ? oneId : severalId)) return;
  // The rows gathered above serve only for the count; the list deletes by its own selection.
  list->DeleteSelected();
}

bool HasSelectedRecords(CBrowseUtility* list) {
  gnx::CVector<uint32_t> rows;
  list->GetSelectedRecords(rows);
  return rows.GetCount() > 0;
}

bool IsListShown(CBrowseUtility* list) {
  gnx::CBrowseUtilityWnd& window = list->GetBrowseWnd();
  // The window is tested for existence before it is asked about visibility.
  return window.IsValidWindow() && window.IsVisible();
}

bool AnswerCommandState(CQuorlanCommand* command, bool enabled) {
  command->SetEnabled(enabled);
  command->SetChecked(false);
  return true;
}

}  // namespace qrl::listtools
