// The kernel's class list: every class of the kernel in registration order, with its
// class index (its entry in the system database's class table), a maker of its factory
// and its descriptor text. The order is stored format: two builds read each other's
// system databases only when they hand the classes to the registry in this order.
//
// Indices 84 to 90 are reserved and hold no class. A class this build does not define
// yet keeps its index (no factory): later indices never shift, and a later build whose
// class fills such a place takes the index over with the entry an older system
// database kept empty for it.
#include "kernel_class_list.h"


#include "gnx/factory.h"

#include "gnx/any_server.h"
#include "gnx/archiver.h"
#include "gnx/array.h"
#include "gnx/association.h"
#include "gnx/bitset.h"
#include "gnx/boolean.h"
#include "gnx/btree_index.h"
#include "gnx/btree_node.h"
#include "gnx/buffer.h"
#include "gnx/cartridge.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/codec.h"
#include "gnx/collection.h"
#include "gnx/constant.h"
#include "gnx/converter.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/date.h"
#include "gnx/dictionary.h"
#include "gnx/domain.h"
#include "gnx/domain_field.h"
#include "gnx/english_locale.h"
#include "gnx/enum.h"
#include "gnx/field.h"
#include "gnx/file_protocol.h"
#include "gnx/file_server.h"
#include "gnx/filter.h"
#include "gnx/function.h"
#include "gnx/float.h"
#include "gnx/foreign_key.h"
#include "gnx/gnml.h"
#include "gnx/group.h"
#include "gnx/index.h"
#include "gnx/inheritance.h"
#include "gnx/integer.h"
#include "gnx/iterator.h"
#include "gnx/language.h"
#include "gnx/language_context.h"
#include "gnx/library.h"
#include "gnx/list_object.h"
#include "gnx/local_database.h"
#include "gnx/locale.h"
#include "gnx/login.h"
#include "gnx/metadata.h"
#include "gnx/method.h"
#include "gnx/name_ref.h"
#include "gnx/net_protocol.h"
#include "gnx/object.h"
#include "gnx/package.h"
#include "gnx/property.h"
#include "gnx/protocol.h"
#include "gnx/ptr_array.h"
#include "gnx/query.h"
#include "gnx/query_context.h"
#include "gnx/regex.h"
#include "gnx/relation.h"
#include "gnx/remote_database.h"
#include "gnx/remote_server.h"
#include "gnx/request_handler.h"
#include "gnx/resource.h"
#include "gnx/section.h"
#include "gnx/server.h"
#include "gnx/service.h"
#include "gnx/string.h"
#include "gnx/string_index.h"
#include "gnx/string_table.h"
#include "gnx/subtable.h"
#include "gnx/table.h"
#include "gnx/table_view.h"
#include "gnx/tcp_socket.h"
#include "gnx/time.h"
#include "gnx/timeinterval.h"
#include "gnx/timestamp.h"
#include "gnx/transaction.h"
#include "gnx/type.h"
#include "gnx/user.h"
#include "gnx/utility.h"
#include "gnx/version.h"

namespace gnx {
namespace {

// The maker attributes (designer, creator, copyright, support and contact) of every
// kernel class. They are part of each text's hash sum: changing them makes every
// stored kernel class read again.
#define GNX_MAKERS                                                                         \
  u"designer='GNX kernel team' creator='GNX kernel team' copyright='Copyright (c) GNX project' " \
  u"supportinfo='GNX kernel support' contactinfo='GNX kernel team' "

// A row and its C++ class must change together. MembersMatch in CClass::Register refuses a class
// when the number of fields differs, when a field name has no compiled member, or when a compared
// size differs. Parents come before the classes that derive from them, as CAnyProtocol at 45
// before CAnyNetProtocol at 46, while field types may point forward: CIterator at 3 names CString
// at 13. An empty platform stands for every platform, but a list without the running one, such as
// 'WinNT' alone elsewhere, keeps the class unregistered. Adjacent literals join without a
// separator, so each piece carries its own space.
const TKernelClass kKernelClasses[] = {
    {1, u"CAnyObject", NewFactory<CAnyObject>,
     u"<class name='CAnyObject' title='Any Object' description='Parent class for all classes "
     u"registered in GNX' "
     GNX_MAKERS
     u"package='gnx' module='gnxkernel' platform='Win9x;WinNT;WinCE' version='1.0.0'> <private> <field "
     u"name='m_ObjectID'> <type name='CObjectID'/> </field> <field name='m_Events'> <type name='CPtr'> "
     u"<type name='CAnyEvent'/> </type> </field> <field name='m_PtrCount'> <type name='short'/> "
     u"</field> <field name='m_RefCount'> <type name='ushort'/> </field> </private> </class>"},
    {2, u"CAnyListObject", NewFactory<CAnyListObject>,
     u"<class name='CAnyListObject' title='Any List Object' description='Parent class for all classes "
     u"registered in GNX that create bounded list' "
     GNX_MAKERS
     u"package='gnx' module='gnxkernel' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> <parent "
     u"name='CAnyObject'/> </public> <private> <field name='m_Next'> <type name='CPtr'> <type "
     u"name='CAnyObject'/> </type> </field> </private> </class>"},
    {3, u"CIterator", NewFactory<CIterator>,
     u"<class name='CIterator' title='Iterator' description='This class is used for atomic types "
     u"organization' "
     GNX_MAKERS
     u"package='gnx.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyObject'/> </public> <private> <field name='m_Position'> <type name='ulong'/> "
     u"</field> <field name='m_Size'> <type name='ulong'/> </field> <field name='m_Reserved'> <type "
     u"name='ulong'/> </field> <field name='m_Options'> <type name='ulong'/> </field> <field "
     u"name='m_Key'> <type name='CRef'> <type name='CString'/> </type> </field> </private> </class>"},
    {4, u"CAnyDomain", NewFactory<CAnyDomain>,
     u"<class name='CAnyDomain' title='Domain' description='This class is used for atomic types "
     u"organization' "
     GNX_MAKERS
     u"package='gnx.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyObject'/> </public> </class>"},
    {5, u"CBoolean", NewFactory<CBoolean>,
     u"<class name='CBoolean' title='Boolean' description='This class is used for boolean type storing "
     u"and accessing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <private> <field name='m_Value'> <type "
     u"name='bool'/> </field> </private> </class>"},
    {6, u"CInteger", NewFactory<CInteger>,
     u"<class name='CInteger' title='Integer' description='This class is used for integer type storing "
     u"and accessing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <private> <field name='m_Value'> <type "
     u"name='dlong'/> </field> </private> </class>"},
    {7, u"CFloat", NewFactory<CFloat>,
     u"<class name='CFloat' title='Float' description='This class is used for float value storing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <private> <field name='m_Value'> <type "
     u"name='double'/> </field> </private> </class>"},
    {8, u"CTime", NewFactory<CTime>,
     u"<class name='CTime' title='Timestamp' description='This class is used for time value storing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <protected> <field name='m_Value'> <type "
     u"name='long'/> </field> </protected> </class>"},
    {9, u"CDate", NewFactory<CDate>,
     u"<class name='CDate' title='Timestamp' description='This class is used for time value storing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <protected> <field name='m_Value'> <type "
     u"name='long'/> </field> </protected> </class>"},
    {10, u"CTimestamp", NewFactory<CTimestamp>,
     u"<class name='CTimestamp' title='Timestamp' description='This class is used for time and date "
     u"value storing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <protected> <field name='m_Date'> <type "
     u"name='long'/> </field> <field name='m_Time'> <type name='long'/> </field> </protected> </class>"},
    {11, u"CTimeinterval", NewFactory<CTimeinterval>,
     u"<class name='CTimeinterval' title='Timestamp' description='This class is used for time interval "
     u"storing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <protected> <field name='m_Value'> <type "
     u"name='dlong'/> </field> </protected> </class>"},
    {12, u"CVersion", NewFactory<CVersion>,
     u"<class name='CVersion' title='Version' description='This class is used for version value "
     u"storing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <private> <field name='m_VersionHi'> <type "
     u"name='CInteger'/> </field> <field name='m_VersionLo'> <type name='CInteger'/> </field> <field "
     u"name='m_VersionAuto'> <type name='CInteger'/> </field> <field name='m_Style'> <type "
     u"name='int'/> </field> <field name='m_Platform'> <type name='CRef'> <type name='CString'/> "
     u"</type> </field> <field name='m_Processor'> <type name='CRef'> <type name='CString'/> </type> "
     u"</field> <field name='m_Designer'> <type name='CRef'> <type name='CString'/> </type> </field> "
     u"<field name='m_Creator'> <type name='CRef'> <type name='CString'/> </type> </field> <field "
     u"name='m_Company'> <type name='CRef'> <type name='CString'/> </type> </field> <field "
     u"name='m_Copyright'> <type name='CRef'> <type name='CString'/> </type> </field> <field "
     u"name='m_Trademarks'> <type name='CRef'> <type name='CString'/> </type> </field> <field "
     u"name='m_SupportInfo'> <type name='CRef'> <type name='CString'/> </type> </field> <field "
     u"name='m_ContactInfo'> <type name='CRef'> <type name='CString'/> </type> </field> </private> "
     u"</class>"},
    {13, u"CString", NewFactory<CString>,
     u"<class name='CString' title='String' description='This class is used for unicode and ansi "
     u"string value storing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <private> <field name='m_Buffer'> <type "
     u"name='wchar' style='out'/> </field> <field name='m_BufferAnsi'> <type name='char' style='out'/> "
     u"</field> <field name='m_BufferSize'> <type name='ulong'/> </field> <field name='m_Length'> "
     u"<type name='ulong'/> </field> </private> </class>"},
    {14, u"CAnyBuffer", NewFactory<CAnyBuffer>,
     u"<class name='CAnyBuffer' title='Any Buffer' description='This class is used for dynamic buffer "
     u"organization' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <private> <field name='m_MemoryBuffer'> <type "
     u"name='CAnyMemoryBuffer'/> </field> </private> </class>"},
    {15, u"CAnyCollection", NewFactory<CAnyCollection>,
     u"<class name='CAnyCollection' title='Any Collection' description='This is a basic class for any "
     u"containers' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> </class>"},
    {16, u"CAnyArray", NewFactory<CAnyArray>,
     u"<class name='CAnyArray' title='Any Array' description='Container with quick random access, "
     u"quick addition to the end, and slow insertion' "
     GNX_MAKERS
     u"package='gnx.datatype.collection' module='gnxdomains' platform='Win9x;WinNT;WinCE' "
     u"version='1.0.0'> <public> <parent name='CAnyCollection'/> </public> <private> <field "
     u"name='m_Buffer'> <type name='CAnyMemoryBuffer'/> </field> <field name='m_Count'> <type "
     u"name='ulong'/> </field> </private> </class>"},
    {17, u"CAnyPtrArray", NewFactory<CAnyPtrArray>,
     u"<class name='CAnyPtrArray' title='Any PtrArray' description='Array of any pointers' "
     GNX_MAKERS
     u"package='gnx.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyCollection'/> </public> <private> <field name='m_Buffer'> <type "
     u"name='CAnyMemoryBuffer'/> </field> </private> </class>"},
    {18, u"CAnyDictionary", NewFactory<CAnyDictionary>,
     u"<class name='CAnyDictionary' title='Any Dictionary' description='Container with quick accass by "
     u"key; quick addition, insertion and deletion, and slow serial access' "
     GNX_MAKERS
     u"package='gnx.datatype.collection' module='gnxdomains' platform='Win9x;WinNT;WinCE' "
     u"version='1.0.0'> <public> <parent name='CAnyCollection'/> </public> <private> <field "
     u"name='m_Size'> <type name='ulong'/> </field> <field name='m_Count'> <type name='ulong'/> "
     u"</field> <field name='m_CaseSensitive'> <type name='CBoolean'/> </field> <field "
     u"name='m_MultySet'> <type name='CBoolean'/> </field> <field name='m_Nodes'> <type "
     u"name='CMemoryBuffer'> <type name='CRef'> <type name='CNode'/> </type> </type> </field> "
     u"</private> </class>"},
    {19, u"CEnum", NewFactory<CEnum>,
     u"<class name='CEnum' title='Enum' description='This class is used for enumerated type storing "
     u"and accessing' "
     GNX_MAKERS
     u"package='gnx.datatype.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <protected> <field name='m_Value'> <type "
     u"name='CRef'> <type name='CAnyDomain'/> </type> </field> </protected> </class>"},
    {20, u"CQuery", NewFactory<CQuery>,
     u"<class name='CQuery' title='Query' description='Class for generation of high level languages "
     u"queries to DBMS resources' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyObject'/> </public> <private> <field name='m_StartTime'> <type "
     u"name='dlong'/> </field> <field name='m_WorkTime'> <type name='double'/> </field> <field "
     u"name='m_Words'> <type name='ulong' style='out'/> </field> <field name='m_WordBuffer'> <type "
     u"name='wchar' style='out'/> </field> <field name='m_WordIndex'> <type name='long'/> </field> "
     u"<field name='m_WordCount'> <type name='long'/> </field> <field name='m_WordCurrent'> <type "
     u"name='ulong' style='out'/> </field> <field name='m_ErrorHint'> <type name='wchar' style='out'/> "
     u"</field> <field name='m_ErrorMessage'> <type name='wchar' style='out'/> </field> <field "
     u"name='m_ErrorCommand'> <type name='ulong' style='out'/> </field> <field name='m_QueryBuffer'> "
     u"<type name='wchar' style='out'/> </field> <field name='m_QueryPosition'> <type name='long'/> "
     u"</field> <field name='m_QueryMinPosition'> <type name='long'/> </field> <field "
     u"name='m_QueryMaxPosition'> <type name='long'/> </field> <field name='m_Buffer1'> <type "
     u"name='CAnyBuffer'/> </field> <field name='m_Buffer2'> <type name='CAnyBuffer'/> </field> <field "
     u"name='m_DefaultEvent'> <type name='long' style='out'/> </field> <field name='m_OnHighlight'> "
     u"<type name='long' style='out'/> </field> <field name='m_Context'> <type name='CPtr'> <type "
     u"name='CLanguageContext'/> </type> </field> <field name='m_IsLogging'> <type name='bool'/> "
     u"</field> <field name='m_Query'> <type name='CString'/> </field> <field name='m_Log'> <type "
     u"name='CString'/> </field> <field name='m_Error'> <type name='CString'/> </field> <field "
     u"name='m_Result'> <type name='CAnyPtrArray'/> </field> <field name='m_Language'> <type "
     u"name='CPtr'> <type name='CAnyLanguage'/> </type> </field> <field name='m_CurrentDatabase'> "
     u"<type name='CString'/> </field> <field name='m_CurrentView'> <type name='CString'/> </field> "
     u"<field name='m_Tables'> <type name='CAnyPtrArray'/> </field> </private> </class>"},
    {21, u"CAnyMetadata", NewFactory<CAnyMetadata>,
     u"<class name='CAnyMetadata' title='Meta Object' description='Basic class for all metadata "
     u"classes' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyObject'/> </public> <private> <field name='m_Name'> <type "
     u"name='CString'/> </field> <field name='m_Alias'> <type name='CRef'> <type name='CStringTable'/> "
     u"</type> </field> <field name='m_Description'> <type name='CString'/> </field> <field "
     u"name='m_Owner'> <type name='CSoftRef'> <type name='CAnyMetadata'/> </type> </field> <field "
     u"name='m_Access'> <type name='long'/> </field> <field name='m_Tag'> <type name='ulong'/> "
     u"</field> </private> </class>"},
    {22, u"CSection", NewFactory<CSection>,
     u"<class name='CSection' title='Section' description='Class contains information about library "
     u"section' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Size'> <type "
     u"name='ulong'/> </field> <field name='m_Address'> <type name='ulong'/> </field> <field "
     u"name='m_Alignment'> <type name='ulong'/> </field> <field name='m_Type'> <type name='CString'/> "
     u"</field> <field name='m_IsShared'> <type name='bool'/> </field> <field name='m_IsCached'> <type "
     u"name='bool'/> </field> <field name='m_IsPageable'> <type name='bool'/> </field> <field "
     u"name='m_IsReadable'> <type name='bool'/> </field> <field name='m_IsWriteable'> <type "
     u"name='bool'/> </field> </private> </class>"},
    {23, u"CResource", NewFactory<CResource>,
     u"<class name='CResource' title='Resource' description='Class contains information about library "
     u"resources' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Offset'> <type "
     u"name='ulong'/> </field> <field name='m_Size'> <type name='ulong'/> </field> <field "
     u"name='m_Resources'> <type name='CAnyArray'/> </field> </private> </class>"},
    {24, u"CLibrary", NewFactory<CLibrary>,
     u"<class name='CLibrary' title='Library' description='Class provides access to library resources' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Path'> <type "
     u"name='CRef'> <type name='CString'/> </type> </field> <field name='m_Version'> <type "
     u"name='CRef'> <type name='CVersion'/> </type> </field> <field name='m_LinkerVersion'> <type "
     u"name='CRef'> <type name='CVersion'/> </type> </field> <field name='m_SystemVersion'> <type "
     u"name='CRef'> <type name='CVersion'/> </type> </field> <field name='m_FuncPtrs'> <type "
     u"name='CAnyBuffer'/> </field> <field name='m_Functions'> <type name='CAnyArray'/> </field> "
     u"<field name='m_Resources'> <type name='CAnyArray'/> </field> <field name='m_Sections'> <type "
     u"name='CAnyArray'/> </field> <field name='m_Libraries'> <type name='CAnyArray'/> </field> <field "
     u"name='m_Classes'> <type name='CAnyArray'/> </field> <field name='m_BaseAddress'> <type "
     u"name='ulong'/> </field> <field name='m_Timestamp'> <type name='ulong'/> </field> <field "
     u"name='m_Checksum'> <type name='ulong'/> </field> <field name='m_CodeSize'> <type name='ulong'/> "
     u"</field> <field name='m_DataSize'> <type name='ulong'/> </field> <field name='m_StackSize'> "
     u"<type name='ulong'/> </field> <field name='m_Deep'> <type name='ulong'/> </field> <field "
     u"name='m_Handle'> <type name='ulong'/> </field> <field name='m_CurrentLibrary'> <type "
     u"name='CPtr'> <type name='CLibrary'/> </type> </field> <field name='m_CurrentResource'> <type "
     u"name='CPtr'> <type name='CResource'/> </type> </field> <field name='m_IsExist'> <type "
     u"name='bool'/> </field> <field name='m_IsDebugging'> <type name='bool'/> </field> <field "
     u"name='m_IsDelayLoaded'> <type name='bool'/> </field> </private> </class>"},
    {25, u"CNote", NewFactory<CNote>,
     u"<class name='CNote' title='Note' description='class is used store any notes' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> </class>"},
    {26, u"CType", NewFactory<CType>,
     u"<class name='CType' title='Type' description='This metadata class contains type information' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Style'> <type "
     u"name='long'/> </field> <field name='m_Namespace'> <type name='CRef'> <type name='CString'/> "
     u"</type> </field> <field name='m_Enumeration'> <type name='CRef'> <type name='CAnyArray'/> "
     u"</type> </field> <field name='m_Arguments'> <type name='CRef'> <type name='CAnyArray'/> </type> "
     u"</field> <field name='m_Const'> <type name='bool'/> </field> </private> </class>"},
    {27, u"CField", NewFactory<CField>,
     u"<class name='CField' title='Field' description='This metadata class contains field information' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Original'> <type "
     u"name='long'/> </field> <field name='m_Position'> <type name='ulong'/> </field> <field "
     u"name='m_Size'> <type name='ulong'/> </field> <field name='m_Type'> <type name='CType'/> "
     u"</field> <field name='m_Style'> <type name='long'/> </field> <field name='m_Default'> <type "
     u"name='CRef'> <type name='CString'/> </type> </field> <field name='m_Min'> <type name='CRef'> "
     u"<type name='CAnyDomain'/> </type> </field> <field name='m_Max'> <type name='CRef'> <type "
     u"name='CAnyDomain'/> </type> </field> <field name='m_Calculated'> <type name='bool'/> </field> "
     u"<field name='m_DBType'> <type name='CString'/> </field> <field name='m_CachedValue'> <type "
     u"name='CPtr'> <type name='CAnyDomain'/> </type> </field> </private> </class>"},
    {28, u"CDomainField", NewFactory<CDomainField>,
     u"<class name='CDomainField' title='Field' description='Класс предназначен для описания доменного "
     u"константного поля' "
     GNX_MAKERS
     u"package='gnx.database.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' "
     u"version='1.0.0'> <public> <parent name='CField'/> </public> </class>"},
    {29, u"CMethod", NewFactory<CMethod>,
     u"<class name='CMethod' title='Method' description='This metadata class contains method "
     u"information' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Type'> <type "
     u"name='CType'/> </field> <field name='m_Style'> <type name='long'/> </field> <field "
     u"name='m_Arguments'> <type name='CAnyArray'/> </field> <field name='m_Script'> <type "
     u"name='CRef'> <type name='CString'/> </type> </field> <field name='m_FunctionPtr'> <type "
     u"name='ulong'/> </field> <field name='m_Const'> <type name='bool'/> </field> <field "
     u"name='m_Abstract'> <type name='bool'/> </field> </private> </class>"},
    {30, u"CProperty", NewFactory<CProperty>,
     u"<class name='CProperty' title='Property' description='This metadata class contains property "
     u"information' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_OnRead'> <type "
     u"name='CRef'> <type name='CMethod'/> </type> </field> <field name='m_OnWrite'> <type "
     u"name='CRef'> <type name='CMethod'/> </type> </field> </private> </class>"},
    {31, u"CConstant", NewFactory<CConstant>,
     u"<class name='CConstant' title='Constant' description='This metadata class is used for constants "
     u"and aliases definitions' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Type'> <type "
     u"name='CType'/> </field> <field name='m_Value'> <type name='double'/> </field> <field "
     u"name='m_IsAlias'> <type name='bool'/> </field> </private> </class>"},
    {32, u"CInheritance", NewFactory<CInheritance>,
     u"<class name='CInheritance' title='Inheritance' description='This metadata class contains "
     u"information about parent class' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Parent'> <type "
     u"name='CSoftRef'> <type name='CClass'/> </type> </field> <field name='m_Interfaces'> <type "
     u"name='CAnyArray'/> </field> </private> </class>"},
    {33, u"CClass", NewFactory<CClass>,
     u"<class name='CClass' title='Class' description='This metadata class contains information about "
     u"class' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Package'> <type "
     u"name='CRef'> <type name='CString'/> </type> </field> <field name='m_Library'> <type "
     u"name='CRef'> <type name='CString'/> </type> </field> <field name='m_Title'> <type name='CRef'> "
     u"<type name='CString'/> </type> </field> <field name='m_Style'> <type name='long'/> </field> "
     u"<field name='m_Module'> <type name='CRef'> <type name='CString'/> </type> </field> <field "
     u"name='m_Version'> <type name='CRef'> <type name='CVersion'/> </type> </field> <field "
     u"name='m_Old'> <type name='CRef'> <type name='CClass'/> </type> </field> <field "
     u"name='m_Inheritance'> <type name='CRef'> <type name='CInheritance'/> </type> </field> <field "
     u"name='m_Constants'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Enumerations'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Fields'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Methods'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Properties'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Arguments'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Association'> <type name='CRef'> <type name='CAssociation'/> </type> </field> <field "
     u"name='m_Hashsum'> <type name='dlong'/> </field> <field name='m_Size'> <type name='ulong'/> "
     u"</field> <field name='m_ClassIDIndex'> <type name='ushort'/> </field> <field name='m_Used'> "
     u"<type name='bool'/> </field> <field name='m_UserDefined'> <type name='bool'/> </field> <field "
     u"name='m_Deep' style='static'> <type name='ulong'/> </field> </private> </class>"},
    {34, u"CPackage", NewFactory<CPackage>,
     u"<class name='CPackage' title='Package' description='This class allows to group a set of data by "
     u"certain creteria' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Objects' "
     u"child_node='true'> <type name='CAnyArray'/> </field> <field name='m_Packages' "
     u"child_node='true'> <type name='CAnyArray'/> </field> </private> </class>"},
    {35, u"CAnyCartridge", NewFactory<CAnyCartridge>,
     u"<class name='CAnyCartridge' title='Any Cartridge' description='Basic class for all cartridges' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyObject'/> </public> </class>"},
    {36, u"CQueryContext", NewFactory<CQueryContext>,
     u"<class name='CQueryContext' title='Query context' description='Contains information about query "
     u"context' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyObject'/> </public> <protected> <field name='m_Owner'> <type "
     u"name='CSoftRef'> <type name='CQueryContext'/> </type> </field> <field name='m_Result'> <type "
     u"name='CRef'> <type name='CAnyCollection'/> </type> </field> <field name='m_Query'> <type "
     u"name='CRef'> <type name='CString'/> </type> </field> <field name='m_OperationType'> <type "
     u"name='long'/> </field> <field name='m_OperandType1'> <type name='long'/> </field> <field "
     u"name='m_OperandType2'> <type name='long'/> </field> <field name='m_OperandType3'> <type "
     u"name='long'/> </field> <field name='m_OperandConst1'> <type name='CRef'> <type "
     u"name='CAnyDomain'/> </type> </field> <field name='m_OperandConst2'> <type name='CRef'> <type "
     u"name='CAnyDomain'/> </type> </field> <field name='m_OperandConst3'> <type name='CRef'> <type "
     u"name='CAnyDomain'/> </type> </field> <field name='m_OperandField1'> <type name='CRef'> <type "
     u"name='CString'/> </type> </field> <field name='m_OperandField2'> <type name='CRef'> <type "
     u"name='CString'/> </type> </field> <field name='m_OperandField3'> <type name='CRef'> <type "
     u"name='CString'/> </type> </field> <field name='m_OperandEquation1'> <type name='CRef'> <type "
     u"name='CQueryContext'/> </type> </field> <field name='m_OperandEquation2'> <type name='CRef'> "
     u"<type name='CQueryContext'/> </type> </field> <field name='m_OperandEquation3'> <type "
     u"name='CRef'> <type name='CQueryContext'/> </type> </field> <field name='m_OperandFunction1'> "
     u"<type name='CRef'> <type name='CFunction'/> </type> </field> <field name='m_OperandFunction2'> "
     u"<type name='CRef'> <type name='CFunction'/> </type> </field> <field name='m_OperandFunction3'> "
     u"<type name='CRef'> <type name='CFunction'/> </type> </field> <field name='m_HavingExpression'> "
     u"<type name='CRef'> <type name='CQueryContext'/> </type> </field> <field "
     u"name='m_DistinctFields'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_OrderFields'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_GroupFields'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> </protected> "
     u"</class>"},
    {37, u"CAnyIndex", NewFactory<CAnyIndex>,
     u"<class name='CAnyIndex' title='Any Index' description='Basic class for all indexes' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCartridge'/> </public> <private> <field name='m_Field'> <type "
     u"name='CRef'> <type name='CField'/> </type> </field> </private> </class>"},
    {38, u"CCodecContext", NewFactory<CCodecContext>,
     u"<class name='CCodecContext' title='Codec Context' description='Class is used to receive "
     u"external keys for codecs' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCartridge'/> </public> </class>"},
    {39, u"CAnyCodec", NewFactory<CAnyCodec>,
     u"<class name='CAnyCodec' title='Any Codec' description='Basic class for all codecs and "
     u"archivers' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCartridge'/> </public> <private> <field name='m_Initializers'> <type "
     u"name='CAnyArray'/> </field> </private> </class>"},
    {40, u"CAnyConverter", NewFactory<CAnyConverter>,
     u"<class name='CAnyConverter' title='Any Converter' description='Basic class for all converters' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCartridge'/> </public> <private> <field name='m_DestinationName'> "
     u"<type name='CString'/> </field> <field name='m_SourceTable'> <type name='CString'/> </field> "
     u"<field name='m_DestinationTable'> <type name='CString'/> </field> <field name='m_Path'> <type "
     u"name='CString'/> </field> <field name='m_Mode'> <type name='enum'/> </field> </private> </class>"},
    {41, u"CAnyLogin", NewFactory<CAnyLogin>,
     u"<class name='CAnyLogin' title='Any Login' description='Basic class for authentication "
     u"subsystems' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCartridge'/> </public> </class>"},
    {42, u"CLanguageContext", NewFactory<CLanguageContext>,
     u"<class name='CLanguageContext' title='Language Context' description='Class is used to store "
     u"current values for languages analysers' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyObject'/> </public> <protected> <field name='m_CurrentString'> <type "
     u"name='CString'/> </field> <field name='m_CurrentFloat'> <type name='double'/> </field> <field "
     u"name='m_CurrentInteger'> <type name='ulong'/> </field> <field name='m_CurrTypes'> <type "
     u"name='CAnyPtrArray'/> </field> <field name='m_Access'> <type name='long'/> </field> <field "
     u"name='m_CurrentObject'> <type name='CRef'> <type name='CAnyObject'/> </type> </field> <field "
     u"name='m_CurrTable'> <type name='CRef'> <type name='CTable'/> </type> </field> <field "
     u"name='m_CurrClass'> <type name='CRef'> <type name='CClass'/> </type> </field> <field "
     u"name='m_CurrMethod'> <type name='CRef'> <type name='CMethod'/> </type> </field> <field "
     u"name='m_CurrField'> <type name='CRef'> <type name='CField'/> </type> </field> <field "
     u"name='m_WorkFilter'> <type name='CRef'> <type name='CBitset'/> </type> </field> <field "
     u"name='m_Nesting'> <type name='long'/> </field> <field name='m_QueryContext'> <type name='CRef'> "
     u"<type name='CQueryContext'/> </type> </field> </protected> </class>"},
    {43, u"CAnyLanguage", NewFactory<CAnyLanguage>,
     u"<class name='CAnyLanguage' title='Any Language' description='Basic class for all declarative "
     u"language that are supported' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCartridge'/> </public> <private> <field name='m_Stub'> <type "
     u"name='CPtr'> <type name='CAnyEvent'/> </type> </field> <field name='m_DefaultCommand'> <type "
     u"name='CRef'> <type name='CCommand'/> </type> </field> <field name='m_Keywords'> <type "
     u"name='CRef'> <type name='CDictionary'> <type name='CCommand'/> </type> </type> </field> <field "
     u"name='m_Commands'> <type name='CRef'> <type name='CDictionary'> <type name='CCommand'/> </type> "
     u"</type> </field> </private> </class>"},
    {44, u"CAnyLocale", NewFactory<CAnyLocale>,
     u"<class name='CAnyLocale' title='Any Locale' description='Class for localization parameters "
     u"definition' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCartridge'/> </public> </class>"},
    {45, u"CAnyProtocol", NewFactory<CAnyProtocol>,
     u"<class name='CAnyProtocol' title='Any Protocol' description='Basic class for all protocols' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCartridge'/> </public> </class>"},
    {46, u"CAnyNetProtocol", NewFactory<CAnyNetProtocol>,
     u"<class name='CAnyNetProtocol' title='Any Protocol' description='Basic class for all network "
     u"protocols' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyProtocol'/> </public> </class>"},
    {47, u"CAnyRequestHandler", NewFactory<CAnyRequestHandler>,
     u"<class name='CAnyRequestHandler' title='Any Request Handler' description='Parent class for all "
     u"request handlers used by CRequestServer class' "
     GNX_MAKERS
     u"package='gnx' module='gnxkernel' platform='WinNT' version='1.0.0'> <public> <parent "
     u"name='CAnyCartridge'/> </public> </class>"},
    {48, u"CAnyUtility", NewFactory<CAnyUtility>,
     u"<class name='CAnyUtility' title='Any Utility' description='Basic class for user interface "
     u"implementation' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCartridge'/> </public> <private> <field name='m_Instance'> <type "
     u"name='CRef'> <type name='CAnyObject'/> </type> </field> <field name='m_Owner'> <type "
     u"name='CAnyUtility' style='out'/> </field> <field name='m_Style'> <type name='long'/> </field> "
     u"</private> </class>"},
    {49, u"CUser", NewFactory<CUser>,
     u"<class name='CUser' title='User' description='Store information about registred user' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyObject'/> </public> <private> <field name='m_Authenticator'> <type "
     u"name='CRef'> <type name='CAnyBuffer'/> </type> </field> <field name='m_Name'> <type "
     u"name='CRef'> <type name='CString'/> </type> </field> <field name='m_Description'> <type "
     u"name='CRef'> <type name='CString'/> </type> </field> <field name='m_Data'> <type "
     u"name='CPackage'/> </field> <field name='m_Temp'> <type name='CPackage'/> </field> <field "
     u"name='m_Locale'> <type name='CRef'> <type name='CAnyLocale'/> </type> </field> <field "
     u"name='m_Groups'> <type name='CAnyArray'/> </field> <field name='m_UserSettings'> <type "
     u"name='CAnyDictionary'/> </field> <field name='m_LangID'> <type name='long'/> </field> "
     u"</private> </class>"},
    {50, u"CPredefinedUser", NewFactory<CPredefinedUser>,
     u"<class name='CPredefinedUser' title='Predefined User' description='Store information about "
     u"system user' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='WinXP;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CUser'/> </public> <private> <field name='m_Type'> <type name='long'/> </field> "
     u"</private> </class>"},
    {51, u"CGroup", NewFactory<CGroup>,
     u"<class name='CGroup' title='Group' description='Store information about group of users and "
     u"their rights' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyObject'/> </public> <private> <field name='m_Name'> <type name='CRef'> <type "
     u"name='CString'/> </type> </field> <field name='m_Description'> <type name='CRef'> <type "
     u"name='CString'/> </type> </field> <field name='m_Users'> <type name='CAnyArray'/> </field> "
     u"</private> </class>"},
    {52, u"CPredefinedGroup", NewFactory<CPredefinedGroup>,
     u"<class name='CPredefinedGroup' title='Predefined Group' description='Store information about "
     u"group of users and their rights' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CGroup'/> </public> <private> <field name='m_Type'> <type name='long'/> </field> "
     u"</private> </class>"},
    {53, u"CDatabase", NewFactory<CDatabase>,
     u"<class name='CDatabase' title='Database' description='Class provides scheme for database "
     u"organization and access to its resources' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_ClassPackage'> <type "
     u"name='CRef'> <type name='CPackage'/> </type> </field> <field name='m_ObjectPackage' "
     u"child_node='true'> <type name='CRef'> <type name='CPackage'/> </type> </field> <field "
     u"name='m_Description'> <type name='CRef'> <type name='CString'/> </type> </field> <field "
     u"name='m_Version'> <type name='CRef'> <type name='CVersion'/> </type> </field> <field "
     u"name='m_Databases'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> </private> "
     u"</class>"},
    {54, u"CDatabaseProxy", NewFactory<CDatabaseProxy>,
     u"<class name='CDatabaseProxy' title='Database proxy' description='class is a representitive of "
     u"any connected phisical database' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyObject'/> </public> <protected> <field name='m_Database'> <type name='CRef'> "
     u"<type name='CDatabase'/> </type> </field> <field name='m_IsModified'> <type name='bool'/> "
     u"</field> <field name='m_IsConnected'> <type name='bool'/> </field> <field name='m_IsDetached'> "
     u"<type name='bool'/> </field> <field name='m_SessionsCount'> <type name='ulong'/> </field> "
     u"<field name='m_FreePage'> <type name='long'/> </field> </protected> <private> <field "
     u"name='m_Name'> <type name='CString'/> </field> <field name='m_Alias'> <type name='CString'/> "
     u"</field> <field name='m_StorageName'> <type name='CString'/> </field> <field "
     u"name='m_Description'> <type name='CString'/> </field> <field name='m_BaseID'> <type "
     u"name='uchar'/> </field> </private> </class>"},
    {55, u"CRemoteDatabase", NewFactory<CRemoteDatabase>,
     u"<class name='CRemoteDatabase' title='Phisical Database' description='class is a representitive "
     u"of any remote phisical database' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CDatabaseProxy'/> </public> <private> <field name='m_RemoteServer'> <type "
     u"name='CSoftRef'> <type name='CRemoteServer'/> </type> </field> </private> </class>"},
    {56, u"CLocalDatabase", NewFactory<CLocalDatabase>,
     u"<class name='CLocalDatabase' title='Local Database' description='class is a representitive of "
     u"any local connected phisical database' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CDatabaseProxy'/> </public> <private> <field name='m_Protocol'> <type "
     u"name='CPtr'> <type name='CAnyProtocol'/> </type> </field> <field name='m_Path'> <type "
     u"name='CString'/> </field> <field name='m_IsTemporary'> <type name='bool'/> </field> <field "
     u"name='m_IsPathRelative'> <type name='bool'/> </field> </private> </class>"},
    {57, u"CTransaction", NewFactory<CTransaction>,
     u"<class name='CTransaction' title='Transaction' description='Class for transaction managment' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyObject'/> </public> <private> <field name='m_Freeze'> <type name='CBoolean'/> "
     u"</field> </private> </class>"},
    {58, u"CClient", NewFactory<CClient>,
     u"<class name='CClient' title='Client' description='Class is used for authorized, protected, "
     u"integral access for certain DB resources' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyListObject'/> </public> <private> <field name='m_CacheL1'> <type name='CPtr'> "
     u"<type name='CCacheL1'/> </type> </field> <field name='m_CacheL2'> <type name='CPtr'> <type "
     u"name='CCacheL2'/> </type> </field> <field name='m_CurrLibrary'> <type name='CPtr'> <type "
     u"name='CLibrary'/> </type> </field> <field name='m_User'> <type name='CPtr'> <type "
     u"name='CUser'/> </type> </field> <field name='m_Transaction'> <type name='CTransaction'/> "
     u"</field> <field name='m_IntField'> <type name='CInteger'/> </field> <field name='m_BoolField'> "
     u"<type name='CBoolean'/> </field> <field name='m_FloatField'> <type name='CFloat'/> </field> "
     u"<field name='m_IsConnected'> <type name='bool'/> </field> <field name='m_LastErrorCode'> <type "
     u"name='ulong'/> </field> </private> </class>"},
    {59, u"CAnyService", NewFactory<CAnyService>,
     u"<class name='CAnyService' title='Any Service' description='Basic class for all background "
     u"processes' "
     GNX_MAKERS
     u"package='gnx.cartridge' module='gnxcartridges' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CClient'/> </public> <private> <field name='m_SleepMilliseconds'> <type "
     u"name='ulong'/> </field> <field name='m_StartTime'> <type name='CTimestamp'/> </field> <field "
     u"name='m_ThreadFunction'> <type name='long'/> </field> <field name='m_Parameter'> <type "
     u"name='long'/> </field> <field name='m_Handle'> <type name='long'/> </field> <field "
     u"name='m_IsConnected'> <type name='bool'/> </field> </private> </class>"},
    {60, u"CAnyServer", NewFactory<CAnyServer>,
     u"<class name='CAnyServer' title='Any Server' description='Base for all server classes.' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyObject'/> </public> </class>"},
    {61, u"CServer", NewFactory<CServer>,
     u"<class name='CServer' title='Server' description='Contains all server resources' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyServer'/> </public> <private> <field name='m_Directories'> <type "
     u"name='CAnyArray'/> </field> <field name='m_Users'> <type name='CAnyArray'/> </field> <field "
     u"name='m_Groups'> <type name='CAnyArray'/> </field> <field name='m_Rights'> <type "
     u"name='CAnyArray'/> </field> <field name='m_RootUtilities'> <type name='CRef'> <type "
     u"name='CAnyArray'/> </type> </field> <field name='m_Libraries'> <type name='CRef'> <type "
     u"name='CAnyArray'/> </type> </field> <field name='m_Databases'> <type name='CRef'> <type "
     u"name='CAnyArray'/> </type> </field> <field name='m_RemoteServers'> <type name='CRef'> <type "
     u"name='CAnyArray'/> </type> </field> <field name='m_DatabaseProxies'> <type name='CAnyArray'/> "
     u"</field> <field name='m_CodecContexts'> <type name='CRef'> <type name='CAnyArray'/> </type> "
     u"</field> <field name='m_Codecs'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> "
     u"<field name='m_Converters'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Indexes'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Logins'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Protocols'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Languages'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Locales'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Services'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Utilities'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Codecs'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Logins'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_Protocols'> <type name='CRef'> <type name='CAnyArray'/> </type> </field> <field "
     u"name='m_DetachedDatabases'> <type name='CAnyPtrArray'/> </field> </private> </class>"},
    {62, u"CRemoteServer", NewFactory<CRemoteServer>,
     u"<class name='CRemoteServer' title='Remote Server' description='Contains information about "
     u"remote server' "
     GNX_MAKERS
     u"package='gnx.server' module='gnxserver' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> "
     u"<parent name='CAnyServer'/> </public> <private> <field name='m_AttachedDatabases'> <type "
     u"name='CAnyArray'/> </field> <field name='m_Protocol'> <type name='CRef'> <type "
     u"name='CAnyNetProtocol'/> </type> </field> <field name='m_HostName'> <type name='CString'/> "
     u"</field> <field name='m_LoggedUserName'> <type name='CString'/> </field> <field "
     u"name='m_IsConnected'> <type name='bool'/> </field> </private> </class>"},
    {63, u"CGNML", NewFactory<CGNML>,
     u"<class name='CGNML' title='GNML 1.0' description='Class is used for getting metadatas from XML "
     u"description' "
     GNX_MAKERS
     u"package='gnx.extension.language' module='gnxdefault' platform='Win9x;WinNT;WinCE' "
     u"version='1.0.0'> <public> <parent name='CAnyLanguage'/> </public> <private> </private> </class>"},
    {64, u"CFileProtocol", NewFactory<CFileProtocol>,
     u"<class name='CFileProtocol' title='File Protocol' description='Class for accessing disc file' "
     GNX_MAKERS
     u"package='gnx.extension.protocol' module='gnxdefault' platform='Win9x;WinNT;WinCE' "
     u"version='1.0.0'> <public> <parent name='CAnyProtocol'/> </public> <private> <field "
     u"name='m_FileName'> <type name='CString'/> </field> <field name='m_Search'> <type name='ulong'/> "
     u"</field> <field name='m_File'> <type name='dlong'/> </field> </private> </class>"},
    {65, u"CFileServer", NewFactory<CFileServer>,
     u"<class name='CFileServer' title='File Server' description='This class transfers data from "
     u"secondary cache to disc' "
     GNX_MAKERS
     u"package='gnx.extension.service' module='gnxdefault' platform='Win9x;WinNT;WinCE' "
     u"version='1.0.0'> <public> <parent name='CAnyService'/> </public> </class>"},
    {66, u"CArchiver", NewFactory<CArchiver>,
     u"<class name='CArchiver' title='Compressor LZO' description='Класс основного кодека компресии "
     u"(LZO)' "
     GNX_MAKERS
     u"package='gnx.extension.codec' module='gnxarchiver' platform='' version='1.0.0'> <public> "
     u"<parent name='CAnyCodec'/> </public> </class>"},
    {67, u"CEnglishLocale", NewFactory<CEnglishLocale>,
     u"<class name='CEnglishLocale' title='English Locale' description='Class for definition of "
     u"english language parameters' "
     GNX_MAKERS
     u"package='gnx.extension.locale' module='gnxdefault' platform='Win9x;WinNT;WinCE' "
     u"version='1.0.0'> <public> <parent name='CAnyLocale'/> </public> </class>"},
    {68, u"CStringTable", NewFactory<CStringTable>,
     u"<class name='CStringTable' title='CStringTable' description='Класс используется для доступа к "
     u"строка по идинтификаторы языка (TLangID)' "
     GNX_MAKERS
     u"package='gnx.database.domain' module='gnxdomains' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CString'/> </public> </class>"},
    {69, u"CBTreeIndex", NewFactory<CBTreeIndex>,
     u"<class name='CBTreeIndex' title='CBTreeIndex' description='Class provides quick search of "
     u"objects' "
     GNX_MAKERS
     u"package='gnx.extension.btreeindex' module='gnxbtreeindex' platform='' version='1.0.0'> <public> "
     u"<parent name='CAnyIndex'/> </public> <private> <field name='m_Root'> <type name='CRef'> <type "
     u"name='CBTreeNode'/> </type> </field> <field name='m_Width'> <type name='ulong'/> </field> "
     u"<field name='m_AppendResultFunc'> <type name='long'/> </field> <field name='m_Iterator'> <type "
     u"name='dlong'/> </field> </private> </class>"},
    {70, u"CStringIndex", NewFactory<CStringIndex>,
     u"<class name='CStringIndex' title='CStringIndex' description='Class provides quick search of "
     u"objects' "
     GNX_MAKERS
     u"package='gnx.extension.btreeindex' module='gnxbtreeindex' platform='' version='1.0.0'> <public> "
     u"<parent name='CBTreeIndex'/> </public> <private> <field name='m_LangID'> <type name='long'/> "
     u"</field> </private> </class>"},
    {71, u"CBTreeNode", NewFactory<CBTreeNode>,
     u"<class name='CBTreeNode' title='CBTreeNode' description='Intermediate node of an index' "
     GNX_MAKERS
     u"package='gnx.extension.btreeindex' module='gnxbtreeindex' platform='' version='1.0.0'> <public> "
     u"<parent name='CAnyObject'/> </public> <protected> <field name='m_Count'> <type name='ulong'/> "
     u"</field> <field name='m_Buffer'> <type name='CAnyMemoryBuffer'/> </field> <field "
     u"name='m_Owner'> <type name='CSoftRef'> <type name='CAnyObject'/> </type> </field> </protected> "
     u"</class>"},
    {72, u"CBTreeLeaf", NewFactory<CBTreeLeaf>,
     u"<class name='CBTreeLeaf' title='CBTreeLeaf' description='Describes leaf node of an index' "
     GNX_MAKERS
     u"package='gnx.extension.btreeindex' module='gnxbtreeindex' platform='' version='1.0.0'> <public> "
     u"<parent name='CBTreeNode'/> </public> <private> <field name='m_LeftLeaf'> <type "
     u"name='CSoftRef'> <type name='CBTreeLeaf'/> </type> </field> <field name='m_RightLeaf'> <type "
     u"name='CSoftRef'> <type name='CBTreeLeaf'/> </type> </field> </private> </class>"},
    {73, u"CKeyBuffer", NewFactory<CKeyBuffer>,
     u"<class name='CKeyBuffer' title='CKeyBuffer' description='Used to store elements with same "
     u"value' "
     GNX_MAKERS
     u"package='gnx.extension.btreeindex' module='gnxbtreeindex' platform='' version='1.0.0'> <public> "
     u"<parent name='CAnyBuffer'/> </public> </class>"},
    {74, u"CTable", NewFactory<CTable>,
     u"<class name='CTable' title='Table' description='Class implements relational table' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='' version='1.0.0'> <public> <parent "
     u"name='CAnyObject'/> </public> <protected> <field name='m_TableClass'> <type name='CRef'> <type "
     u"name='CClass'/> </type> </field> <field name='m_Name'> <type name='CRef'> <type "
     u"name='CString'/> </type> </field> <field name='m_Records'> <type name='CRef'> <type "
     u"name='CAnyCollection'/> </type> </field> <field name='m_Indexes'> <type name='CRef'> <type "
     u"name='CAnyArray'/> </type> </field> <field name='m_Subtables'> <type name='CRef'> <type "
     u"name='CAnyArray'/> </type> </field> <field name='m_TableFields'> <type name='CRef'> <type "
     u"name='CAnyArray'/> </type> </field> <field name='m_CurrentRecord' calculated='true'> <type "
     u"name='ulong'/> </field> <field name='m_Reserved'> <type name='dlong'/> </field> <field "
     u"name='m_WorkContext' calculated='true'> <type name='CPtr'> <type name='CQueryContext'/> </type> "
     u"</field> <field name='m_WorkSubtable' calculated='true'> <type name='CPtr'> <type "
     u"name='CSubtable'/> </type> </field> </protected> </class>"},
    {75, u"CConstraint", NewFactory<CConstraint>,
     u"<class name='CConstraint' title='' description='' designer='' creator='' copyright='' "
     u"supportinfo='' contactinfo='' package='' module='' platform='' version='1.0.0'> <public> "
     u"<parent name='CAnyObject'/> </public> </class>"},
    {76, u"CBitset", NewFactory<CBitset>,
     u"<class name='CBitset' title='Bit set' description='Class is used to represent sequence "
     u"consisting of a number of bits' "
     GNX_MAKERS
     u"package='gnx.metadata' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyDomain'/> </public> <private> <field name='m_Bits'> <type "
     u"name='CAnyBuffer'/> </field> <field name='m_BitCount'> <type name='ulong'/> </field> <field "
     u"name='m_Packed'> <type name='bool'/> </field> </private> </class>"},
    {77, u"CFilter", NewFactory<CFilter>,
     u"<class name='CFilter' title='Filter' description='Class is used to represent the result of a "
     u"query to the table' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyCollection'/> </public> <protected> <field name='m_Bitset'> <type "
     u"name='CBitset'/> </field> <field name='m_Name'> <type name='CRef'> <type name='CString'/> "
     u"</type> </field> <field name='m_Owner'> <type name='CSoftRef'> <type name='CAnyCollection'/> "
     u"</type> </field> <field name='m_IndexMap'> <type name='CVector'> <type name='ulong'/> </type> "
     u"</field> </protected> </class>"},
    {78, u"CAssociation", NewFactory<CAssociation>,
     u"<class name='CAssociation' title='Inheritance' description='Класс является элементом метаданных "
     u"и предназначен для хранения информации о связи между классами' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_OriginClass'> <type "
     u"name='CRef'> <type name='CClass'/> </type> </field> <field name='m_DestnationClass'> <type "
     u"name='CRef'> <type name='CClass'/> </type> </field> <field name='m_OriginField'> <type "
     u"name='CRef'> <type name='CField'/> </type> </field> <field name='m_DestinationField'> <type "
     u"name='CRef'> <type name='CField'/> </type> </field> <field name='m_Cardinality'> <type "
     u"name='long'/> </field> <field name='m_Composite'> <type name='bool'/> </field> <field "
     u"name='m_Attributed'> <type name='bool'/> </field> <field name='m_Constraints'> <type "
     u"name='CAnyArray'/> </field> </private> </class>"},
    {79, u"CSubtable", NewFactory<CSubtable>,
     u"<class name='CSubtable' title='Subtable' description='Class stores the subset of table data' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='' version='1.0.0'> <public> <parent "
     u"name='CTable'/> </public> <protected> <field name='m_QueryContext'> <type name='CRef'> <type "
     u"name='CQueryContext'/> </type> </field> <field name='m_Owner'> <type name='CSoftRef'> <type "
     u"name='CTable'/> </type> </field> <field name='m_Reserved'> <type name='dlong'/> </field> "
     u"</protected> </class>"},
    {80, u"CFunction", NewFactory<CFunction>,
     u"<class name='CFunction' title='Function' description='Класс предназначен для хранения "
     u"информации о функции при синтаксическом разборе' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CMethod'/> </public> <protected> <field name='m_Parameters'> <type "
     u"name='CAnyArray'/> </field> </protected> </class>"},
    {81, u"CAggregateFunction", NewFactory<CAggregateFunction>,
     u"<class name='CAggregateFunction' title='Aggregate function' description='Класс храненит "
     u"информацию о статистических функциях (COUNT, AVG etc) при синтаксическом разборе' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CFunction'/> </public> <private> <field name='m_FieldIndex'> <type "
     u"name='ulong'/> </field> <field name='m_Field'> <type name='CPtr'> <type name='CField'/> </type> "
     u"</field> <field name='m_Result'> <type name='CPtr'> <type name='CAnyDomain'/> </type> </field> "
     u"</private> </class>"},
    {82, u"CAggregateField", NewFactory<CAggregateField>,
     u"<class name='CAggregateField' title='Aggregate field' description='Класс храненит информацию о "
     u"поле, представляющем статистическую функцию в таблице-результате запроса' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CField'/> </public> <private> <field name='m_Function'> <type "
     u"name='CPtr'> <type name='CAggregateFunction'/> </type> </field> </private> </class>"},
    {83, u"CAnyRelation", NewFactory<CAnyRelation>,
     u"<class name='CAnyRelation' title='Any Relation' description='Класс является элементом "
     u"метаданных и предназначен для хранения информации о связи между объектами' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyMetadata'/> </public> <private> <field name='m_Origin'> <type "
     u"name='CRef'> <type name='CAnyObject'/> </type> </field> <field name='m_Destination'> <type "
     u"name='CRef'> <type name='CAnyObject'/> </type> </field> <field name='m_OriginField'> <type "
     u"name='CString'/> </field> <field name='m_DestinationField'> <type name='CString'/> </field> "
     u"</private> </class>"},
    {91, u"CGNXRegEx", NewFactory<CGNXRegEx>,
     u"<class name='CGNXRegEx' title='GNXRegEx' description='Regular expressions engine' "
     GNX_MAKERS
     u"package='gnx.extension.language' module='GNXRegEx' platform='Win9x;WinNT;WinCE' "
     u"version='1.0.0'> <public> <parent name='CAnyLanguage'/> </public> </class>"},
    {92, u"CAnyNameRef", NewFactory<CAnyNameRef>,
     u"<class name='CAnyNameRef' title='Name reference' description='Class implements referencing DB "
     u"objects by name' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyObject'/> </public> <public> <field name='m_Path'> <type "
     u"name='CString'/> </field> </public> </class>"},
    {93, u"CForeignKey", NewFactory<CForeignKey>,
     u"<class name='CForeignKey' title='Foreign key' description='Класс реализует получение связанных "
     u"значений из таблицы' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxmetadata' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyObject'/> </public> <protected> <field name='m_Table'> <type "
     u"name='CRef'> <type name='CTable'/> </type> </field> <field name='m_TablePath'> <type "
     u"name='CRef'> <type name='CAnyNameRef'/> </type> </field> <field name='m_OriginFieldName'> <type "
     u"name='CString'/> </field> <field name='m_DestinationFieldname'> <type name='CString'/> </field> "
     u"<field name='m_OriginField' calculated='true'> <type name='CPtr'> <type name='CField'/> </type> "
     u"</field> </protected> </class>"},
    {94, u"CFieldInfo", NewFactory<CFieldInfo>,
     u"<class name='CFieldInfo' title='Field information for table view' description='Class is used "
     u"for storing field information for table view' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyObject'/> </public> <private> <field name='m_Owner'> <type "
     u"name='CSoftRef'> <type name='CTableView'/> </type> </field> <field name='m_Field'> <type "
     u"name='CString'/> </field> <field name='m_Alias'> <type name='CStringTable'/> </field> <field "
     u"name='m_Format'> <type name='CString'/> </field> <field name='m_Flags'> <type name='long'/> "
     u"</field> <field name='m_Width'> <type name='long'/> </field> <field name='m_Reserved1'> <type "
     u"name='CRef'> <type name='CAnyObject'/> </type> </field> <field name='m_Reserved2'> <type "
     u"name='CRef'> <type name='CAnyObject'/> </type> </field> </private> </class>"},
    {95, u"CTableView", NewFactory<CTableView>,
     u"<class name='CTableView' title='Table view' description='Class is used to represent subset of "
     u"the table data and store table representation info' "
     GNX_MAKERS
     u"package='gnx.database.query' module='gnxquery' platform='Win9x;WinNT;WinCE' version='1.0.0'> "
     u"<public> <parent name='CAnyObject'/> </public> <private> <field name='m_Table'> <type "
     u"name='CRef'> <type name='CTable'/> </type> </field> <field name='m_Alias'> <type name='CRef'> "
     u"<type name='CStringTable'/> </type> </field> <field name='m_Filter'> <type name='CRef'> <type "
     u"name='CFilter'/> </type> </field> <field name='m_Fields'> <type name='CRef'> <type "
     u"name='CAnyArray'/> </type> </field> <field name='m_Flags'> <type name='long'/> </field> <field "
     u"name='m_Reserved'> <type name='CRef'> <type name='CAnyObject'/> </type> </field> </private> "
     u"</class>"},
    {96, u"CTCPSocket", NewFactory<CTCPSocket>,
     u"<class name='CTCPSocket' title='TCP Socket' description='Network transport of remote servers "
     u"that carries whole messages over TCP' "
     GNX_MAKERS
     u"package='gnx.extension.protocol' module='gnxdefault' platform='Win9x;WinNT;WinCE' "
     u"version='1.0.0'> <public> <parent name='CAnyNetProtocol'/> </public> </class>"},
};

#undef GNX_MAKERS

}  // namespace

// Hands out the whole table as a pointer and a row count, since the array itself has internal
// linkage and cannot be named from another source file. Whatever count held before is overwritten.
// A caller walks rows 0 to count - 1 in table order and must take the class index from the row,
// not from the position: the two part after the reserved range, where the row at position 82 holds
// index 83 and the row at position 83 holds index 91.
const TKernelClass* GetKernelClasses(uint32_t& count) {
  // The division gives the number of rows, so a row added to the table is counted without a second
  // edit here. With indices 1 to 83 and 91 to 96 that is 83 + 6 = 89, not the highest index 96, so
  // count must not serve as a bound for class indices. The sizeof form needs the array type
  // itself; applied to a pointer to the rows it would divide the size of the pointer instead.
  count = static_cast<uint32_t>(sizeof kKernelClasses / sizeof kKernelClasses[0]);
  // The array decays to a pointer to its first row, the one for CAnyObject. It has static storage,
  // so the pointer stays valid after the call, the caller must not free it, and each call returns
  // the same address. The rows are const: a caller that needs state for a class has to keep it
  // elsewhere.
  return kKernelClasses;
}

}  // namespace gnx
