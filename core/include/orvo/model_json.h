// The JSON form of a DiagramModel, as the UI and `orvo parse` consume it.
#pragma once

#include <string>

#include "orvo/model.h"

namespace orvo {

// Compact JSON: {"title","direction","scale","elements":[...],"relationships":[...],
// "drilldowns":{id: target},"diagnostics":[...]}. Elements keep their iteration order.
// Bytes that are not valid UTF-8 come out as U+FFFD, so the result is always valid JSON.
std::string modelToJson(const DiagramModel& model);

}  // namespace orvo
