// zFile: an open file with a write buffer. The first failed write or flush is kept, so that Close
// reports it even when the caller did not look at the write's own status.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>

#include <zApi/zFile.h>

#include "FileIo.h"
#include "NativePath.h"

// Handle behind zFile. The descriptor is owned by fd. The mode is fixed at open and decides
// between reading and writing. Buffered counts the bytes waiting at the front of the 65536-byte
// buffer.
struct zFileStruct {
  zapi::Fd fd;
  z32s mode = 0;
  // The first failed write or flush. Once it is set, FlushBuffer and zFile_Write return it without
  // touching the descriptor again.
  zStatus failure = zOK;
  zSize buffered = 0;
  unsigned char buffer[1 << 16];
};

namespace {

// Every mode except read writes: WRITE, APPEND and CREATE_NEW all go through the buffer.
// Construction rejects any other mode value.
bool Writes(const zFileStruct* file) { return file->mode != zFILE_MODE_READ; }

// Sends the buffered bytes with WriteAll. The count is reset even when the write fails, so those
// bytes are not sent again. The failure is recorded, and every later call returns it at once.
zStatus FlushBuffer(zFileStruct* file) noexcept {
  if (file->failure != zOK) return file->failure;
  if (file->buffered == 0) return zOK;
  const zStatus status = zapi::WriteAll(file->fd.Get(), file->buffer, file->buffered);
  file->buffered = 0;
  if (status != zOK) file->failure = status;
  return status;
}

// Maps a mode to open() flags. Anything else gives -1, which zFile_Construct turns into
// zERROR_PARAMETER. CREATE_NEW uses O_EXCL, so opening a file that already exists fails with
// EEXIST.
int OpenFlags(z32s mode) {
  switch (mode) {
  case zFILE_MODE_READ:
    return O_RDONLY;
  case zFILE_MODE_WRITE:
    return O_WRONLY | O_CREAT | O_TRUNC;
  case zFILE_MODE_APPEND:
    return O_WRONLY | O_CREAT | O_APPEND;
  case zFILE_MODE_CREATE_NEW:
    return O_WRONLY | O_CREAT | O_EXCL;
  default:
    return -1;
  }
}

} // namespace

zStatus zFile_Construct(zFile* file, const char* path, z32s mode, zAlloc) {
  if (!file) return zERROR_PARAMETER;
  *file = nullptr;
  const int flags = OpenFlags(mode);
  if (flags < 0) return zERROR_PARAMETER;
  return zapi::Guard([&] {
    std::string native;
    if (zStatus status = zapi::NativePath(path, native); status != zOK) return status;
    zapi::Fd fd(zapi::OpenFile(native, flags, 0666));
    // A missing file in read mode maps to zERROR_NOT_FOUND through ErrnoStatus. An existing file
    // under CREATE_NEW gives zERROR_IO.
    if (!fd) return errno == EEXIST ? zERROR_IO : zapi::ErrnoStatus(errno);
    // If allocation fails, this returns zERROR_MEMORY, and the local fd still owns the descriptor
    // and closes it on return.
    auto* opened = new (std::nothrow) zFileStruct;
    if (!opened) return zERROR_MEMORY;
    opened->fd = std::move(fd);
    opened->mode = mode;
    *file = opened;
    return zOK;
  });
}

zStatus zFile_Write(zFile file, const void* data, zSize size) {
  if (!file) return zFAIL;
  if (!Writes(file)) return zERROR_UNSUPPORTED;
  if (!data && size > 0) return zERROR_PARAMETER;
  if (file->failure != zOK) return file->failure;
  // Data that does not fit the remaining room forces a flush first. Example: with 60000 bytes
  // buffered and 10000 to write, the buffer is flushed and the 10000 are copied into the empty
  // buffer. A block of 65536 or more goes straight to the descriptor after the flush, so byte
  // order is kept.
  if (size > sizeof file->buffer - file->buffered) {
    if (zStatus status = FlushBuffer(file); status != zOK) return status;
    if (size >= sizeof file->buffer) { // large blocks skip the buffer
      const zStatus status = zapi::WriteAll(file->fd.Get(), data, size);
      if (status != zOK) file->failure = status;
      return status;
    }
  }
  if (size > 0) std::memcpy(file->buffer + file->buffered, data, size);
  file->buffered += size;
  return zOK;
}

zStatus zFile_Read(zFile file, void* data, zSize size, zSize* read) {
  if (read) *read = 0;
  if (!file) return zFAIL;
  if (Writes(file)) return zERROR_UNSUPPORTED;
  if (!data && size > 0) return zERROR_PARAMETER;
  zSize done = 0;
  const zStatus status = zapi::ReadUpTo(file->fd.Get(), data, size, &done);
  if (read) *read = done;
  if (status != zOK) return status;
  // Without a `read` counter the caller needs exactly `size` bytes, so a short read at end of file
  // is zERROR_FORMAT. With a counter, a short count is returned as zOK.
  return (!read && done < size) ? zERROR_FORMAT : zOK;
}

zStatus zFile_Flush(zFile file) {
  if (!file) return zFAIL;
  return Writes(file) ? FlushBuffer(file) : zOK;
}

// A null pointer or an already closed handle is a no-op. The caller's pointer is cleared first. A
// flush failure wins over the close status, and the struct is freed in every case.
zStatus zFile_Close(zFile* file) {
  if (!file || !*file) return zOK;
  zFileStruct* closing = *file;
  *file = nullptr;
  zStatus status = Writes(closing) ? FlushBuffer(closing) : zOK;
  const zStatus closed = closing->fd.Close();
  if (status == zOK) status = closed;
  delete closing;
  return status;
}
