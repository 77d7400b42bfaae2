/*
 * Reaches the map views through two replaceable function pointers and finds records by identifier
 * through a table's index. A label lookup goes from a record to its database's package, from there
 * to a layer by name, then to one row of that layer. FindByID takes a null layer, so a failed
 * layer search can be passed straight on.
 */
#include "quorlandata/map_links.h"

#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/index.h"
#include "gnx/integer.h"
#include "gnx/package.h"
#include "gnx/ptr.h"
#include "gnx/query_context.h"
#include "gnx/string.h"
#include "gnx/table.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"

namespace gnx::records {
namespace {

// The table shown by the first layer view of that name in the package's map views.
CTable* FindShownLayer(CPackage* package, const char16_t* name) {
  CLayerView* view = CLayerView::FindLayer(package, name);
  return view ? view->GetTable() : nullptr;
}

TMapLinks g_Links{FindShownLayer, CLayer::SignByLine};

constexpr char16_t kBasicMaps[] = u"Basic Maps";
constexpr char16_t kIDField[] = u"m_ID";

}  // namespace

const TMapLinks& MapLinks() { return g_Links; }

TMapLinks SetMapLinks(const TMapLinks& links) {
  // The copy is taken before the assignment, so the caller can hand it back later to restore the
  // links.
  const TMapLinks before = g_Links;
  g_Links = links;
  return before;
}

CPackage* BasicMaps(CAnyObject* record) {
  CDatabase* database = CClient::GetDatabase(record->GetBaseID());
  CPackage* objects = database ? database->GetObjectPackage() : nullptr;
  return objects ? objects->GetPackage(CString(kBasicMaps), true) : nullptr;
}

CAnyObject* FindByID(CTable* layer, int64_t id) {
  CAnyIndex* index = layer ? layer->GetIndex(kIDField) : nullptr;
  if (!index) return nullptr;
  // The query is one equality node: operand 0 names the field, operand 1 holds the constant id.
  CPtr<CQueryContext> node(new CQueryContext);
  node->SetOperationType(CQueryContext::opEqual);
  node->SetOperandType(0, CQueryContext::otField);
  node->SetOperandField(0, CString(kIDField));
  node->SetOperandType(1, CQueryContext::otConstant);
  CPtr<CInteger> value(new CInteger(id));
  node->SetOperandConst(1, value.Get());
  CPtr<CAnyArray> found(new CAnyArray);
  index->GroupSelect(node.Get(), found.Get(), kSortNone);
  return found->GetCount() ? found->DoGetInstance(0) : nullptr;
}

}  // namespace gnx::records
