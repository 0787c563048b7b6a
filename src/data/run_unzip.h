// The zip extractor behind zip_unzip.
#pragma once
#include <cstdint>

// Entries above this declared size are not extracted.
constexpr int64_t UNZIP_ENTRY_LIMIT = int64_t{256} << 20;

// Extracts every non-empty entry of the archive at archivePath under destinationPath ("/" between),
// creating directories. Entries whose names are absolute or climb through "..", whose path would pass
// 1,023 characters, or that are declared above UNZIP_ENTRY_LIMIT are skipped with the failure line.
// Entry i below capacity also has "<destination>/<name>" written into names at i * size, cut to size - 1
// characters. The number of entries in the archive, empty ones and directories included; 0 when it cannot
// be opened.
int32_t Run_Unzip(const char* archivePath, const char* destinationPath, int32_t capacity = 0, int32_t size = 0,
                  char* names = nullptr);
