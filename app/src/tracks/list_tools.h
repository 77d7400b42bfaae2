// What the track and waypoint managers share: their layers' making (a layer view of a
// new layer of one record class, with its alias, field formats and name index), their
// list commands' states, the modal steps (a conversion behind its progress dialog, a
// message box, the deletion question and the deletion it guards) and messages by name.
// Their command lists themselves come from CBrowseUtility::CreateListCommands.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/message_param.h"
#include "gnx/string.h"

namespace gnx {
class CAnyCommand;
class CAnyProjection;
class CAnyObject;
class CAnyUtility;
class CClass;
class CGeoTools;
class CLayer;
class CLayerView;
class CLayerViewEx;
}  // namespace gnx

namespace qrl {

class CBrowseUtility;
class CConverterService;
class CQuorlanCommand;
class CQuorlanUtility;

namespace listtools {

constexpr const char16_t* kLayerTransaction = u"LAYER";
// The list window's part of a manager's state: its active tab.
constexpr uint32_t kWindowStateSize = 4;

using gnx::Whole;

// A message by name; its 64-bit result, 0 when unanswered or without a target.
int64_t SendTo(gnx::CAnyObject* target, const char16_t* name, gnx::CAnyObject* sender, int64_t p1 = 0,
               int64_t p2 = 0);

// A view over a new layer named name whose records are of class cls: the tools copied
// from tools, the alias (text aliasId in the user's language) for every language.
gnx::CLayerViewEx* NewListLayer(const char16_t* name, gnx::CClass* cls, gnx::CGeoTools* tools, uint32_t aliasId);
void SetFieldFormat(gnx::CLayerView* view, const char16_t* field, const char16_t* format);
void RemoveField(gnx::CLayerView* view, const char16_t* field);
// Bit 0 of every field presentation, from the last to the first.
void FlagAllFields(gnx::CLayerView* view);
// The layer's inscription field (else the view's first presentation's field) gets an
// index when it has none; its name.
gnx::CString IndexInscriptionField(gnx::CLayerView* view);

// A map point in degrees: through the projection's from-database set first unless the
// projection's own conversion is that set (a simple projection).
void MapToGeo(const gnx::CAnyProjection* projection, double x, double y, double& lon, double& lat);

// One pass of the service behind the progress dialog (template 816, centred, modal),
// then the pass ended. The dialog's result (1: the service reported success); -1 when
// the pass did not end in time (its data must not be used).
int32_t RunConversion(CConverterService* service, const gnx::CString& title);
// The message box of template 465 with a three-language text, centred, modal; its
// result.
int32_t ShowMessage(gnx::CAnyUtility* owner, uint32_t kind, const char16_t* text);
// The question of string textId; true for "Yes".
bool AskToDelete(gnx::CAnyUtility* owner, uint32_t textId);

// The list's selected records go after the owner's question (string oneId for one
// record, severalId for more) is answered "Yes".
void DeleteSelectedAfterAsking(CBrowseUtility* list, uint32_t oneId, uint32_t severalId);
// Whether any record of the list is selected.
bool HasSelectedRecords(CBrowseUtility* list);
// Whether the list's window is on screen: the list commands work only there.
bool IsListShown(CBrowseUtility* list);
// A list command's state as the managers answer it: enabled or not, never checked.
// True (the command was answered).
bool AnswerCommandState(CQuorlanCommand* command, bool enabled);

}  // namespace listtools
}  // namespace qrl
