// UTF-8 checks and lossy decoding for bytes that come from git or its output.
#pragma once

#include "search/unicode_text.h"
