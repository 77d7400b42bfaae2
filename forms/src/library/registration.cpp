// The library's registration: AutoRegister hands the kernel a factory and the
// descriptor of each class that the kernel and the application make by name, in the
// order below (the order is a stored format: the system database files the classes by
// it).
#include "gnx/class_table.h"
#include "gnx/factory.h"
#include "gnx/string.h"
#include "gnxforms/combo_box.h"
#include "gnxforms/dialog.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/label.h"
#include "gnxforms/size.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/tree_ctrl.h"
#include "gnxforms/window.h"

namespace gnx {
namespace {

// The maker attributes of the window and control classes. They are part of each
// text's hash sum: changing them makes every stored class of the library read again.
#define GNX_FORMS_MAKERS                                                                                     \
  "designer='GNX window toolkit team' creator='GNX window toolkit team' copyright='Copyright (c) GNX project' " \
  "contactinfo='GNX window toolkit team' "

// The descriptions are Cyrillic, so the texts are UTF-16 literals.
#define GNX_FORMS_CLASS(name, title, description, parent)                                                      \
  u"<class name='" name "' title='" title "' description='" description "' " GNX_FORMS_MAKERS                   \
  "package='gnx.extension.domain' module='gnxwindow' platform='' version='1.0.0'> <public> <parent name='" parent \
  "'/> </public> </class>"

// The dialog and the size carry no texts of their own and belong to no package.
#define GNX_BARE_CLASS(name, parent)                                                                          \
  u"<class name='" name "' title='' description='' designer='' creator='' copyright='' contactinfo='' "      \
  "package='' module='' platform='' version='1.0.0'> <public> <parent name='" parent "'/> </public> </class>"

const TClassRow kFormsClasses[] = {
    {NewFactory<CWindow>,
     GNX_FORMS_CLASS("CWindow", "Window", "Базовый класс для всех окон и элементов управления GUI", "CAnyObject")},
    {NewFactory<CTextCtrl>,
     GNX_FORMS_CLASS("CTextCtrl", "TextCtrl", "Класс для создания текстового элемента интерфейса пользователя",
                     "CWindow")},
    {NewFactory<CTextLabel>,
     GNX_FORMS_CLASS("CTextLabel", "TextLabel", "Класс для создания нередактируемых надписей", "CWindow")},
    {NewFactory<CImageLabel>,
     GNX_FORMS_CLASS("CImageLabel", "ImageLabel", "Класс для создания нередактируемых надписей", "CWindow")},
    {NewFactory<CComboBox>,
     GNX_FORMS_CLASS("CComboBox", "ComboBox", "Класс для создания элемента управления типа combo box", "CWindow")},
    {NewFactory<CGridCtrl>, GNX_FORMS_CLASS("CGridCtrl", "CGridCtrl", "CGridCtrl", "CWindow")},
    {NewFactory<CTreeCtrl>,
     GNX_FORMS_CLASS("CTreeCtrl", "TreeCtrl", "Класс для создания элемента управления типа tree control",
                     "CWindow")},
    {NewFactory<CDialog>, GNX_BARE_CLASS("CDialog", "CWindow")},
    {NewFactory<CSize>, GNX_BARE_CLASS("CSize", "CAnyDomain")},
};

}  // namespace
}  // namespace gnx

extern "C" void AutoRegister() {
  gnx::RegisterClassRows(gnx::kFormsClasses);
}
