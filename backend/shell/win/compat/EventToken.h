// WebView2.h includes the Windows SDK's EventToken.h, which mingw-w64 does not ship: the one
// type it needs, as the SDK defines it.
#pragma once

typedef struct EventRegistrationToken {
  __int64 value;
} EventRegistrationToken;
