#pragma once
// libcurl's global set-up, once per process, before the first transfer of any thread.

namespace scanvale {

void InitCurlOnce();

}  // namespace scanvale
