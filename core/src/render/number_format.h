// Number text for the SVG document. Both forms match what the UI's JavaScript writes
// (String(n) without exponent notation, and n.toFixed(1)), so documents drawn by the
// native core and by the WebAssembly module are byte-identical.
#pragma once

#include <string>

namespace orvo::render {

// Shortest plain decimal that reads back to the same double; integers without a
// decimal point, never exponent notation. NaN and infinities as JavaScript writes them.
void appendNumber(std::string& out, double value);

// Exactly one decimal, rounding the double's exact value with halves away from zero.
void appendFixed1(std::string& out, double value);

}  // namespace orvo::render
