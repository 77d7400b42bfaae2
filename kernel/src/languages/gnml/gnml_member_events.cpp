// The GNML handlers that fill the class being described: its attributes, parent,
// association, fields and methods.
#include "gnml_words.h"
#include "gnx/gnml_events.h"

namespace gnx {

bool gnml::IsCurrentClassName(CLanguageContext*, const char16_t*) { return false; }

bool CGNMLClassName::OnCheck(CQuery*, const char16_t* text, TStyle&) { return CString::IsIdentifier(text); }
bool CGNMLClassName::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassTitle::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassDescription::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassDesigner::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassCreator::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassCopyright::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassSupportInfo::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassContactInfo::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassPackage::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassModule::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassPlatform::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassVersion::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassParent::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLClassAssociation::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLOriginField::OnTerminate(CQuery*, const char16_t*) { return true; }
bool CGNMLDestField::OnTerminate(CQuery*, const char16_t*) { return true; }
bool CGNMLFieldName::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLFieldAlias::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLFieldStyle::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLDBFieldType::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLFieldCalculated::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLFieldChild::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLFieldDefault::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLFieldDelimiter::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLMethodName::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLMethodStyle::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLMethodConst::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLMethodAbstract::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLMethodDelimiter::OnExecute(CQuery*, const char16_t*) { return true; }

}  // namespace gnx
