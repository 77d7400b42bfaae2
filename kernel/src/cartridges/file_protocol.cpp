/*
 * Offers one file, chosen by a stored name, as a protocol that can be opened, read and written.
 * The name is both the whole stored form and the single property. Connect turns it into a path and
 * opens m_File, and the calls that read, write, position or sync return false until then. A name
 * changed while connected does not affect the open file; it counts from the next Connect.
 */
#include "gnx/file_protocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cartridges/file_path.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

constexpr int32_t kFileNameProperty = 0;
constexpr int kReadWrite = gnxsys::CFile::kAccessRead | gnxsys::CFile::kAccessWrite;
constexpr int kShareReadWrite = gnxsys::CFile::kShareRead | gnxsys::CFile::kShareWrite;

std::u16string Units(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

}  // namespace

bool CFileProtocol::ObjectToBuffer(CStream* stream) { return m_FileName.ObjectToBuffer(stream); }
bool CFileProtocol::ObjectFromBuffer(CStream* stream) { return m_FileName.ObjectFromBuffer(stream); }
uint32_t CFileProtocol::GetPreferredSize() { return m_FileName.GetPreferredSize(); }

CString CFileProtocol::GetPropertyName(int32_t index) {
  // The empty name at index 1 is what ends a search through the properties.
  return index == kFileNameProperty ? CString(u"FileName") : CString();
}

CString CFileProtocol::GetPropertyDescription(int32_t index) {
  return index == kFileNameProperty
             ? CString(u"Параметр определяет имя файла с которым будет происходить чтение/запись данных")
             : CString();
}

CAnyDomain* CFileProtocol::GetPropertyValue(int32_t index) {
  // This is the member itself, not a copy: it lives as long as the protocol, and a change made
  // through it changes the file name.
  return index == kFileNameProperty ? &m_FileName : nullptr;
}

void CFileProtocol::SetPropertyValue(int32_t index, CAnyDomain* value) {
  if (index != kFileNameProperty) return;
  CString text;
  // A null value leaves text empty and so clears the name, after which Connect fails.
  if (value) value->ToString(text, nullptr);
  m_FileName.SetBuffer(text);
}

bool CFileProtocol::Connect() {
  // An open file is never replaced silently; the caller has to disconnect first.
  if (m_File.IsConnected()) return false;
  std::string path = internal::FilePath(Units(m_FileName));
  if (path.empty()) return false;
  return m_File.Connect(platform::FromUtf8(path).c_str(), false, false, kReadWrite, kShareReadWrite);
}

bool CFileProtocol::Disconnect() {
  if (!m_File.IsConnected()) return false;
  m_File.Disconnect();
  return true;
}

bool CFileProtocol::IsCorrect(const CString&) { return false; }
bool CFileProtocol::IsConnected() { return m_File.IsConnected(); }

// Asks about the current name without opening anything. stat follows links, so a link to a regular
// file counts, while a folder does not.
bool CFileProtocol::IsExist() {
  std::string path = internal::FilePath(Units(m_FileName));
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

uint32_t CFileProtocol::GetHandle() {
  return m_File.IsConnected() ? static_cast<uint32_t>(m_File.GetDescriptor()) : 0;
}

bool CFileProtocol::Read(uint32_t offset, uint32_t size, void* buffer) {
  if (!m_File.IsConnected()) return false;
  // offset counts from the start of the file, so the result does not depend on an earlier Seek or
  // Read.
  m_File.Seek(offset, gnxsys::CFile::kBegin);
  return m_File.Read(buffer, size);
}

bool CFileProtocol::Write(uint32_t offset, uint32_t size, const void* buffer) {
  if (!m_File.IsConnected()) return false;
  if (size == 0) return true;  // nothing to write: the file stays as it is
  m_File.Seek(offset, gnxsys::CFile::kBegin);
  return m_File.Write(buffer, size);
}

bool CFileProtocol::Seek(int64_t position) {
  if (!m_File.IsConnected()) return false;
  m_File.Seek(position, gnxsys::CFile::kBegin);
  return true;
}

bool CFileProtocol::SetEOF() {
  if (!m_File.IsConnected()) return false;
  m_File.SetEOF();
  return true;
}

bool CFileProtocol::Sync() {
  if (!m_File.IsConnected()) return false;
  // fsync waits until the system has passed the written data on to the storage device, and its
  // failure is reported as false.
  return ::fsync(m_File.GetDescriptor()) == 0;
}

}  // namespace gnx
