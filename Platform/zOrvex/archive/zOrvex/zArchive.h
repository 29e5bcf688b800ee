// The archive container of firmware and upgrade files: named entries of bytes, in order. On disk it is
// a POSIX tar (pax) file whose first member marks it as a container; any other file is refused with
// zERROR_FORMAT. Members are written with fixed modes, owners and times, so equal content gives equal
// bytes. Destroyed with zObject_Destroy.
#pragma once
#include <zApi/zObject.h>

zAPI_BEGIN

    typedef zObject zArchive;

/* An empty container; zERROR_NOT_READY when no platform library object (zFsLib) lives. */
zAPI zStatus zArchive_Construct(zArchive* archive, zAlloc alloc);
zAPI zBool zArchive_Is(zObject obj);
/* A container file that is cut short (also at a member boundary: the end-of-archive records are
   required) or damaged after its marker. */
#define zERROR_ARCHIVE_DAMAGED (-970)

/* Replaces the content with the file's; on failure the content is unchanged. zERROR_NOT_FOUND when
   there is no such file, zERROR_FORMAT when the file is no container, zERROR_ARCHIVE_DAMAGED when it
   is a damaged one. The container keeps the file
   open and mapped and reads entry bytes from it as they are needed (saving copies them file to file):
   the file may be replaced, even by saving to its own path, but must not be cut short meanwhile. */
zAPI zStatus zArchive_Load(zArchive archive, const char* path);
/* Writes the whole container or nothing (temporary file beside the target, then rename). On failure
   errno holds the system's reason (0 when there is none). */
zAPI zStatus zArchive_Save(zArchive archive, const char* path);

zAPI zSize zArchive_FileCount(zArchive archive);
/* zOK with the entry's index, zERROR_NOT_FOUND when there is no entry of that name (exact). */
zAPI zStatus zArchive_Find(zArchive archive, const char* name, zSize* index);
/* Name, data and size of the entry at `index`; null / 0 outside the container. The data has exactly
   `size` bytes and no terminating zero; it stays valid until the entry is replaced or deleted. */
zAPI const char* zArchive_FileName(zArchive archive, zSize index);
zAPI const void* zArchive_FileData(zArchive archive, zSize index);
zAPI zSize zArchive_FileSize(zArchive archive, zSize index);

/* Copies `size` bytes in as the entry `name`: a new last entry, or in place of the entry of that name.
   Names are UTF-8; one that is not well-formed UTF-8 is refused with zERROR_PARAMETER. */
zAPI zStatus zArchive_AddData(zArchive archive, const char* name, const void* data, zSize size);
/* The file's bytes as the entry `name`, placed as zArchive_AddData places them. The file is not read
   into memory: it is kept open and mapped, and saving copies it file to file, so it must not change
   or be cut short until the entry is gone. zERROR_NOT_FOUND when there is no such file, zERROR_IO
   when it is no regular file or cannot be read. */
zAPI zStatus zArchive_AddFile(zArchive archive, const char* name, const char* path);
/* Deletes the entry of that name; an absent name is nothing to delete and answers zOK. */
zAPI zStatus zArchive_DeleteFile(zArchive archive, const char* name);

zAPI_END
