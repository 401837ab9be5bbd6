// The render module's entry point: drawing to PNG and PDF with librsvg and cairo.
#include "modules/raster_functions.h"

extern "C" __attribute__((visibility("default"))) const orvo::RasterFunctions*
orvo_raster_functions() {
  static constexpr orvo::RasterFunctions functions{&orvo::toPng, &orvo::toPdf};
  return &functions;
}
