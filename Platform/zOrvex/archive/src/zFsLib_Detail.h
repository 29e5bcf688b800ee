#pragma once

namespace zFsLibDetail {
// Whether a platform library object is alive.
bool LibraryAlive();
} // namespace zFsLibDetail
