// CSysObject: the empty root of the system layer's classes. No fields, no virtual table.
#pragma once

namespace gnxsys {

class CSysObject {};

}  // namespace gnxsys
