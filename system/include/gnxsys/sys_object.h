// CSysObject: the empty root of the system layer's classes.
//
// It has no fields and no virtual table; classes of the system layer and the kernel's
// object root derive from it so that the whole hierarchy shares one base.
#pragma once

namespace gnxsys {

class CSysObject {};

}  // namespace gnxsys
