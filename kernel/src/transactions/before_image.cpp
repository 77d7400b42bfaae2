#include "before_image.h"

namespace gnx {

CBeforeImage::CBeforeImage() : m_Stream(nullptr) {}
CBeforeImage::~CBeforeImage() = default;

std::unique_ptr<CBeforeImage> CBeforeImage::Take(CAnyObject*) { return nullptr; }

void CBeforeImage::RestoreInto(CAnyObject*) {}

}  // namespace gnx
