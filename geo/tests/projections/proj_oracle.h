// PROJ as the projection tests' oracle: one operation made from a PROJ string and run
// forward or inverse on a point in degrees (angular ends in degrees, linear in metres).
#pragma once

#include <proj.h>

#include <string>

namespace gnx::testing {

class ProjOperation {
 public:
  explicit ProjOperation(const std::string& definition) : m_Context(proj_context_create()) {
    m_Operation = proj_create(m_Context, definition.c_str());
  }
  ~ProjOperation() {
    if (m_Operation) proj_destroy(m_Operation);
    proj_context_destroy(m_Context);
  }
  ProjOperation(const ProjOperation&) = delete;
  ProjOperation& operator=(const ProjOperation&) = delete;

  bool IsValid() const { return m_Operation != nullptr; }

  // (a, b) through the operation; angular input and output are in degrees.
  bool Run(double a, double b, double& x, double& y, bool inverse = false) const {
    const PJ_DIRECTION direction = inverse ? PJ_INV : PJ_FWD;
    const bool angularIn = proj_angular_input(m_Operation, direction);
    const bool angularOut = proj_angular_output(m_Operation, direction);
    PJ_COORD c = proj_coord(angularIn ? proj_torad(a) : a, angularIn ? proj_torad(b) : b, 0, 0);
    PJ_COORD r = proj_trans(m_Operation, direction, c);
    if (r.v[0] == HUGE_VAL) return false;
    x = angularOut ? proj_todeg(r.v[0]) : r.v[0];
    y = angularOut ? proj_todeg(r.v[1]) : r.v[1];
    return true;
  }

 private:
  PJ_CONTEXT* m_Context;
  PJ* m_Operation = nullptr;
};

}  // namespace gnx::testing
